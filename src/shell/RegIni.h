#pragma once

#include "shell/Message.h"

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>

#include <optional>

namespace vindera {

// The per-user settings tree: keys addressed by Area (a key path) and Section (one key below
// it), values kept as text. Backed by one INI file (SettingsFileFormat): the program's root key
// Software\Quendel Software\Vdx is the file itself, each key below it a group ([Options],
// [AutoLogIn], [Layout], [Window Positions]), the product key's values sit in [General].
// A file in the older form, everything under one [Software] group, is rewritten on first use.
//
// The file is read once, when the object is made, and again only when another writer has
// replaced it since. Every write replaces the whole file atomically; writes made while a
// TUpdate lives go out together in one replacement.
class TTheRegIniFile {
public:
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

    // Holds the writes back while it lives; the outermost update replaces the file once with
    // all of them when it commits or ends.
    class TUpdate {
    public:
        explicit TUpdate(TTheRegIniFile& settings);
        ~TUpdate();
        TUpdate(const TUpdate&) = delete;
        TUpdate& operator=(const TUpdate&) = delete;
        // False when the file could not be written; the values then stay as they were. An
        // update inside another one leaves the writing to the outer one and gives true.
        bool Commit();

    private:
        TTheRegIniFile& FSettings;
        bool FDone = false;
        bool FResult = true;
    };

    // Empty (nullopt) when the value is absent, or when Area or Section is missing.
    std::optional<QString> Str(const QString& what);
    // Also empty when the text is empty or no decimal integer (ParseSettingsInt).
    std::optional<int> Int(const QString& what);
    // "1" is true, any other integer false; empty where Int is.
    std::optional<bool> Bool(const QString& what);

    QString RStr(const QString& what, const QString& defaultValue = QString()) {
        return Str(what).value_or(defaultValue);
    }
    QString RStr(const QString& what, const char* defaultValue) {
        return RStr(what, QString::fromUtf8(defaultValue));
    }
    // 8-bit text in the ANSI code page (Windows-1252), stored as the text it stands for.
    QByteArray RStr(const QString& what, const QByteArray& defaultValue);
    int RInt(const QString& what, int defaultValue) { return Int(what).value_or(defaultValue); }
    bool RBool(const QString& what, bool defaultValue) { return Bool(what).value_or(defaultValue); }

    // Each write is false when the file could not be written (or Area or Section is missing);
    // the value then stays as it was. Inside a TUpdate the writing waits for its commit.
    bool WStr(const QString& what, const QString& value);
    bool WStr(const QString& what, const char* value) {
        return WStr(what, QString::fromUtf8(value));
    }
    bool WStr(const QString& what, const QByteArray& value);
    bool WInt(const QString& what, int value);
    bool WBool(const QString& what, bool value);
    // Removes one value; a value that is not there is no failure.
    bool DeleteValue(const QString& what);

    // Area and Section joined to the key path, '\' separated ("Software\Quendel Software").
    QString KeyPath() const;

    // Where a missing Area or Section is reported (the program hands its message box over at
    // start); nullptr reports nothing. Returns the previous one.
    static TMessagePresenter* SetComplaints(TMessagePresenter* complaints);

private:
    static TMessagePresenter*& ComplaintsSlot();
    // What identifies one version of the file on disk.
    struct TStamp {
        bool Exists = false;
        qint64 Device = 0, Inode = 0, Size = 0, Modified = 0, Changed = 0;
        bool operator==(const TStamp&) const = default;
    };

    static TStamp StampOfFile(const QString& fileName);
    static TStamp StampOfHandle(int handle);

    bool CheckPath();
    QString FullKey(const QString& what) const;
    void Load();
    void Refresh();
    bool Set(const QString& what, std::optional<QString> value);
    bool Flush();

    QString FFileName;
    QString FArea;
    QString FSection;
    QSettings::SettingsMap FValues; // the file as last read or written
    TStamp FStamp;                  // ... and which version of it that was
    bool FUnreadable = false;       // there, but could not be read: never overwritten
    QMap<QString, std::optional<QString>> FPending; // held back by an update; empty: removed
    int FUpdates = 0;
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
