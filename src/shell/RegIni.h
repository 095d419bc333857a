#pragma once

#include "shell/Message.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>

namespace vindera {

// The per-user settings tree: keys addressed by Area (a key path) and Section (one key below
// it), values kept as text. Backed by one INI file (SettingsFileFormat): the program's root key
// Software\Quendel Software\Vdx is the file itself, each key below it a group ([Options],
// [AutoLogIn], [Layout], [Window Positions]), the product key's values sit in [General].
// A file in the older form, everything under one [Software] group, is rewritten on first use.
class TTheRegIniFile {
public:
    // ErrorCode values.
    enum {
        ecNone = 0,
        ecRead = 1,      // reading failed or the value is absent
        ecNotNumber = 2, // present but not a decimal integer (integer readers)
        ecDeleteValue = 3,
        ecDeleteKey = 4,
        ecWrite = 5,
    };

    // $XDG_CONFIG_HOME/Vindera/Vindera.conf
    static QString DefaultFileName();

    explicit TTheRegIniFile(const QString& fileName = DefaultFileName());
    ~TTheRegIniFile();
    TTheRegIniFile(const TTheRegIniFile&) = delete;
    TTheRegIniFile& operator=(const TTheRegIniFile&) = delete;

    QString FileName() const { return FFileName; }

    QString Area() const { return FArea; }
    void SetArea(const QString& area);
    QString Section() const { return FSection; }
    void SetSection(const QString& section) { FSection = section; }
    // Result of the last read, write or delete.
    int ErrorCode() const { return FErrorCode; }

    QString RStr(const QString& what, const QString& defaultValue = QString());
    QString RStr(const QString& what, const char* defaultValue) {
        return RStr(what, QString::fromUtf8(defaultValue));
    }
    void WStr(const QString& what, const QString& value);
    void WStr(const QString& what, const char* value) { WStr(what, QString::fromUtf8(value)); }

    // 8-bit text in the ANSI code page (Windows-1252), stored as the text it stands for.
    QByteArray RStr(const QString& what, const QByteArray& defaultValue);
    void WStr(const QString& what, const QByteArray& value);

    int RInt(const QString& what, int defaultValue);
    void WInt(const QString& what, int value);
    bool RBool(const QString& what, bool defaultValue);
    void WBool(const QString& what, bool value);

    // Removes one value; a value that is not there is no failure.
    void DeleteValue(const QString& what);

    // Area and Section joined to the key path, '\' separated ("Software\Quendel Software").
    QString KeyPath() const;

    // Where a missing Area or Section is reported (the program hands its message box over at
    // start); nullptr reports nothing. Returns the previous one.
    static TMessagePresenter* SetComplaints(TMessagePresenter* complaints);

private:
    static TMessagePresenter*& ComplaintsSlot();
    bool CheckPath();
    QString FullKey(const QString& what) const;
    std::unique_ptr<QSettings> Open() const;

    QString FFileName;
    QString FArea;
    QString FSection;
    int FErrorCode = ecNone;
};

// The settings file's format: plain "[Group]" and "key=value" lines in UTF-8, values as they
// stand; only a value with line breaks, control characters, blanks at either end or a leading
// double quote is written in double quotes with backslash escapes.
QSettings::Format SettingsFileFormat();

// Where a value of the settings tree lives in the file, as a QSettings key:
// ("Software\Quendel Software\Vdx\Options", "AutoSave") -> "Options/AutoSave",
// ("Software\Quendel Software", "Vindera") -> "Vindera" (group [General]); a key path outside
// the program's root keeps its whole path.
QString SettingsFileKey(const QString& keyPath, const QString& what);

// Rewrites a settings file of the older form (every key under [Software], registry paths in
// the key names) into the current one, keeping every value. False when the file was not of
// the older form or could not be rewritten; a failed rewrite leaves the old file whole.
bool MigrateLegacySettingsFile(const QString& fileName);

// Decimal integer as the settings store accepts it: leading blanks, an optional sign, digits,
// nothing after them, within the range of int.
bool ParseSettingsInt(const QString& text, int& value);

} // namespace vindera
