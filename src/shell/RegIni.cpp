#include "shell/RegIni.h"

#include "shell/MessageBox.h"
#include "storage/Ansi.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <limits>

namespace vindera {

QString TTheRegIniFile::DefaultFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vindera/Vindera.conf");
}

TTheRegIniFile::TTheRegIniFile(const QString& fileName) : FFileName(fileName) {}

TTheRegIniFile::~TTheRegIniFile() = default;

void TTheRegIniFile::SetArea(const QString& area) {
    if (area != FArea)
        FArea = area;
}

QString TTheRegIniFile::KeyPath() const {
    QString path = FArea;
    if (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + FSection;
}

bool TTheRegIniFile::CheckPath() {
    if (!FArea.isEmpty() && !FSection.isEmpty())
        return true;
    ShowMessageBox(QStringLiteral("Bitte Area und Section angeben."), QString(), mkError, mbtOK);
    return false;
}

QString TTheRegIniFile::FullKey(const QString& what) const {
    QString key = KeyPath() + QLatin1Char('\\') + what;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key;
}

// A fresh QSettings for every operation: it sees what other components wrote meanwhile, and a
// failed write does not leave its error status behind for the next one.
std::unique_ptr<QSettings> TTheRegIniFile::Open() const {
    return std::make_unique<QSettings>(FFileName, QSettings::IniFormat);
}

QString TTheRegIniFile::RStr(const QString& what, const QString& defaultValue) {
    FErrorCode = ecNone;
    if (!CheckPath())
        return defaultValue;
    const auto settings = Open();
    const QString key = FullKey(what);
    if (settings->status() == QSettings::AccessError || !settings->contains(key)) {
        FErrorCode = ecRead;
        return defaultValue;
    }
    const QVariant value = settings->value(key);
    // An unquoted comma in a hand-edited file makes QSettings split the text.
    QString text = value.typeId() == QMetaType::QStringList
                       ? value.toStringList().join(QStringLiteral(", "))
                       : value.toString();
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void TTheRegIniFile::WStr(const QString& what, const QString& value) {
    FErrorCode = ecNone;
    if (!CheckPath())
        return;
    const auto settings = Open();
    settings->setValue(FullKey(what), value);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        FErrorCode = ecWrite;
}

QByteArray TTheRegIniFile::RStr(const QString& what, const QByteArray& defaultValue) {
    const QString text = RStr(what, QString());
    return FErrorCode == ecNone ? ToAnsi(text) : defaultValue;
}

void TTheRegIniFile::WStr(const QString& what, const QByteArray& value) {
    WStr(what, FromAnsi(value));
}

bool ParseSettingsInt(const QString& text, int& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return false;
    // Accumulate negatively so that INT_MIN fits.
    long long acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        acc = acc * 10 - (c - u'0');
        if (acc < std::numeric_limits<int>::min())
            return false;
    }
    if (!negative) {
        acc = -acc;
        if (acc > std::numeric_limits<int>::max())
            return false;
    }
    value = static_cast<int>(acc);
    return true;
}

int TTheRegIniFile::RInt(const QString& what, int defaultValue) {
    const QString text = RStr(what, QString());
    if (text.isEmpty())
        return defaultValue; // keeps the read's ErrorCode: 1 when absent
    int value = 0;
    if (!ParseSettingsInt(text, value)) {
        FErrorCode = ecNotNumber;
        return defaultValue;
    }
    return value;
}

void TTheRegIniFile::WInt(const QString& what, int value) {
    WStr(what, QString::number(value));
}

bool TTheRegIniFile::RBool(const QString& what, bool defaultValue) {
    const QString text = RStr(what, QString());
    if (text.isEmpty())
        return defaultValue;
    int ignored = 0;
    if (!ParseSettingsInt(text, ignored))
        return defaultValue; // ErrorCode stays 0
    return text == QLatin1String("1");
}

void TTheRegIniFile::WBool(const QString& what, bool value) {
    WStr(what, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TTheRegIniFile::DeleteValue(const QString& what) {
    FErrorCode = ecNone;
    if (!CheckPath())
        return;
    const auto settings = Open();
    settings->remove(FullKey(what));
    settings->sync();
    if (settings->status() != QSettings::NoError)
        FErrorCode = ecDeleteValue;
}

} // namespace vindera
