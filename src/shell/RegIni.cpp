#include "shell/RegIni.h"

#include "shell/Message.h"
#include "storage/Ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <limits>

namespace vindera {

namespace {

const QString RootKey = QStringLiteral("Software\\Quendel Software\\Vdx");
const QString ProductKey = QStringLiteral("Software\\Quendel Software");
const QString GeneralGroup = QStringLiteral("General");

QString ValueText(const QVariant& value) {
    // An unquoted comma in a hand-edited file of the older form makes QSettings split the text.
    return value.typeId() == QMetaType::QStringList
               ? value.toStringList().join(QStringLiteral(", "))
               : value.toString();
}

bool NeedsQuotes(const QString& text) {
    if (text.isEmpty())
        return false;
    if (text.front().isSpace() || text.back().isSpace() || text.front() == QLatin1Char('"'))
        return true;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

QString QuotedText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString UnquotedText(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    QString out;
    const qsizetype end = text.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= end) {
            out += c;
            continue;
        }
        const QChar e = text[++i];
        switch (e.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x': {
            bool ok = false;
            const ushort code = text.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok && i + 2 < end) {
                out += QChar(code);
                i += 2;
            } else {
                out += e;
            }
            break;
        }
        default: // backslash, quote, anything else: the character itself
            out += e;
        }
    }
    return out;
}

bool ReadSettingsFile(QIODevice& device, QSettings::SettingsMap& map) {
    const QString content = QString::fromUtf8(device.readAll());
    QString group;
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed().toString();
            if (group == GeneralGroup)
                group.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue; // not a value line: skipped, the rest still counts
        QString key = line.left(eq).trimmed().toString();
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!group.isEmpty())
            key = group + QLatin1Char('/') + key;
        map.insert(key, UnquotedText(line.mid(eq + 1).toString()));
    }
    return true;
}

QByteArray SettingsFileText(const QSettings::SettingsMap& map) {
    QString general;
    QString groups;
    QString currentGroup;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        QString value = ValueText(it.value());
        if (NeedsQuotes(value))
            value = QuotedText(value);
        if (slash < 0) {
            general += it.key() + QLatin1Char('=') + value + QLatin1Char('\n');
            continue;
        }
        const QString group = it.key().left(slash);
        if (group != currentGroup) {
            if (!groups.isEmpty())
                groups += QLatin1Char('\n');
            groups += QLatin1Char('[') + group + QStringLiteral("]\n");
            currentGroup = group;
        }
        QString key = it.key().mid(slash + 1);
        key.replace(QLatin1Char('/'), QLatin1Char('\\'));
        groups += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    QString text;
    if (!general.isEmpty())
        text = QLatin1Char('[') + GeneralGroup + QStringLiteral("]\n") + general;
    if (!general.isEmpty() && !groups.isEmpty())
        text += QLatin1Char('\n');
    return (text + groups).toUtf8();
}

bool WriteSettingsFile(QIODevice& device, const QSettings::SettingsMap& map) {
    const QByteArray text = SettingsFileText(map);
    return device.write(text) == text.size();
}

// The older form came from QSettings' own INI format with the registry path in every key.
bool IsLegacySettingsFile(const QByteArray& content) {
    bool softwareGroup = false;
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            softwareGroup = line == "[Software]";
        else if (softwareGroup && line.startsWith("Quendel%20Software\\"))
            return true;
    }
    return false;
}

} // namespace

QSettings::Format SettingsFileFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), ReadSettingsFile, WriteSettingsFile);
    return format;
}

QString SettingsFileKey(const QString& keyPath, const QString& what) {
    QString path;
    if (keyPath.compare(ProductKey, Qt::CaseInsensitive) == 0 ||
        keyPath.compare(RootKey, Qt::CaseInsensitive) == 0)
        path = what;
    else if (keyPath.startsWith(RootKey + QLatin1Char('\\'), Qt::CaseInsensitive))
        path = keyPath.mid(RootKey.size() + 1) + QLatin1Char('\\') + what;
    else
        path = keyPath + QLatin1Char('\\') + what;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool MigrateLegacySettingsFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();
    if (!IsLegacySettingsFile(content))
        return false;

    // Read through a copy: QSettings caches a file's parsed keys by its name, whatever the
    // format that parsed them.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString copy = scratch.filePath(QStringLiteral("legacy.ini"));
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return false;
    }
    QSettings::SettingsMap map;
    {
        QSettings legacy(copy, QSettings::IniFormat);
        if (legacy.status() != QSettings::NoError)
            return false;
        for (const QString& key : legacy.allKeys()) {
            const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
            const QString newKey =
                slash < 0
                    ? key
                    : SettingsFileKey(key.left(slash).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                      key.mid(slash + 1));
            map.insert(newKey, ValueText(legacy.value(key)));
        }
    }

    QSaveFile target(fileName);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = SettingsFileText(map);
    if (target.write(text) != text.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

QString TTheRegIniFile::DefaultFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vindera/Vindera.conf");
}

TTheRegIniFile::TTheRegIniFile(const QString& fileName) : FFileName(fileName) {
    MigrateLegacySettingsFile(FFileName);
}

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
    if (TMessagePresenter* complaints = ComplaintsSlot())
        complaints->Present(MessageRequest(QStringLiteral("Bitte Area und Section angeben."),
                                           QString(), mkError, mbtOK));
    return false;
}

TMessagePresenter*& TTheRegIniFile::ComplaintsSlot() {
    static TMessagePresenter* complaints = nullptr;
    return complaints;
}

TMessagePresenter* TTheRegIniFile::SetComplaints(TMessagePresenter* complaints) {
    TMessagePresenter* previous = ComplaintsSlot();
    ComplaintsSlot() = complaints;
    return previous;
}

QString TTheRegIniFile::FullKey(const QString& what) const {
    return SettingsFileKey(KeyPath(), what);
}

// A fresh QSettings for every operation: it sees what other components wrote meanwhile, and a
// failed write does not leave its error status behind for the next one.
std::unique_ptr<QSettings> TTheRegIniFile::Open() const {
    return std::make_unique<QSettings>(FFileName, SettingsFileFormat());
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
    QString text = ValueText(settings->value(key));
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
