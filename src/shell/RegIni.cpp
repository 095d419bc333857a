/*
 * Keeps settings in an INI-style text file behind a registry-like interface of Area, Section and
 * value name. SettingsFileKey maps registry paths to file keys, and a registered QSettings format
 * reads and writes the same text. TTheRegIniFile holds the parsed values in FValues and queues
 * writes in FPending. Flush applies them in one QSaveFile replacement; nested TUpdate objects
 * postpone that until the outermost ends. A stat-based stamp lets reads and flushes pick up a file
 * another writer replaced. A file of the older form is migrated when loaded.
 */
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
#include <utility>

#include <sys/stat.h>

namespace vindera {

namespace {

// Keys under these two paths lose their prefix in SettingsFileKey and land at the file's top
// level.
const QString RootKey = QStringLiteral("Software\\Quendel Software\\Vdx");
const QString ProductKey = QStringLiteral("Software\\Quendel Software");
const QString GeneralGroup = QStringLiteral("General");

QString ValueText(const QVariant& value) {
    // An unquoted comma in a hand-edited file of the older form makes QSettings split the text.
    return value.typeId() == QMetaType::QStringList
               ? value.toStringList().join(QStringLiteral(", "))
               : value.toString();
}

// Quoting is needed where the raw text would not survive reading: UnquotedText trims edge spaces
// and strips a leading quote, and ParseSettingsText splits lines at '\n'. An inner quote, as in
// a"b, stays raw.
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

// This is the inverse of UnquotedText. "a<tab>b" becomes "\"a\\tb\"", and other control characters
// become two hex digits, so 0x01 becomes \x01.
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
    // Trimming means unquoted values lose surrounding spaces. A backslash just before the closing
    // quote is kept as is.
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
            // Both hex digits must lie before the closing quote. Otherwise only 'x' is kept and
            // the digits follow as plain text, so "\x4" reads as "x4".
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

void ParseSettingsText(const QByteArray& bytes, QSettings::SettingsMap& map) {
    const QString content = QString::fromUtf8(bytes);
    QString group;
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed().toString();
            // [General] stands for the top level, matching the header SettingsFileText writes.
            if (group == GeneralGroup)
                group.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' and lines with an empty key are skipped.
        if (eq <= 0)
            continue; // not a value line: skipped, the rest still counts
        QString key = line.left(eq).trimmed().toString();
        // Backslashes become '/' so subkeys match QSettings paths; the writer turns them back.
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!group.isEmpty())
            key = group + QLatin1Char('/') + key;
        // For a duplicate key, the later line wins, since QMap::insert replaces.
        map.insert(key, UnquotedText(line.mid(eq + 1).toString()));
    }
}

bool ReadSettingsFile(QIODevice& device, QSettings::SettingsMap& map) {
    ParseSettingsText(device.readAll(), map);
    // Always succeeds, so malformed lines never make the whole read fail.
    return true;
}

// QMap keeps keys sorted, so all keys of one group are adjacent and each header is written once.
// Keys without a group go first under [General]. For example, {"A":"1","X/b":"2"} gives
// "[General]\nA=1\n\n[X]\nb=2\n".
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
    // A short write counts as failure.
    return device.write(text) == text.size();
}

// Puts a new file in place in one step: a failed write leaves the previous file whole.
bool ReplaceSettingsFile(const QString& fileName, const QByteArray& text) {
    // The folder is created on the first save.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QSaveFile target(fileName);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(text) != text.size()) {
        target.cancelWriting();
        return false;
    }
    // commit renames over the old file only after every byte was written.
    return target.commit();
}

// The older form came from QSettings' own INI format with the registry path in every key.
bool IsLegacySettingsFile(const QByteArray& content) {
    // QSettings percent-encodes a space as %20. A [Software] group whose keys start with the
    // encoded product key therefore marks the older form.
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
    // The function-local static registers the format once, on the first call.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), ReadSettingsFile, WriteSettingsFile);
    return format;
}

// For example, with RootKey+"\\Options" and "LockTime" the result is "Options/LockTime". Both
// prefixes compare case-insensitively; any other path keeps all its parts.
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

namespace {

// Rewrites fileName, whose text is content, when that is of the older form; migrated is the
// new text then.
bool MigrateLegacySettingsText(const QString& fileName, const QByteArray& content,
                               QByteArray& migrated) {
    if (!IsLegacySettingsFile(content))
        return false;

    // Read through a copy: QSettings caches a file's parsed keys by its name, whatever the
    // format that parsed them.
    QTemporaryDir scratch;
    // The scratch folder and its copy are removed when scratch leaves scope.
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
            // The last segment is the value name. The rest is rebuilt with backslashes as a
            // registry path for SettingsFileKey, which strips the root.
            const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
            const QString newKey =
                slash < 0
                    ? key
                    : SettingsFileKey(key.left(slash).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                      key.mid(slash + 1));
            map.insert(newKey, ValueText(legacy.value(key)));
        }
    }

    const QByteArray text = SettingsFileText(map);
    if (!ReplaceSettingsFile(fileName, text))
        return false;
    // migrated is set only on success, so callers parse it instead of reading the file again.
    migrated = text;
    return true;
}

} // namespace

bool MigrateLegacySettingsFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();
    QByteArray migrated;
    return MigrateLegacySettingsText(fileName, content, migrated);
}

QString TTheRegIniFile::DefaultFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vindera/Vindera.conf");
}

// Values are loaded at once; a missing file gives no values.
TTheRegIniFile::TTheRegIniFile(const QString& fileName) : FFileName(fileName) {
    Load();
}

TTheRegIniFile::~TTheRegIniFile() = default;

void TTheRegIniFile::SetArea(const QString& area) {
    if (area != FArea)
        FArea = area;
}

// For example, Area "\\A\\B\\" and Section "S" give "A\\B\\S".
QString TTheRegIniFile::KeyPath() const {
    QString path = FArea;
    if (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + FSection;
}

// Reads and writes both need Area and Section. Otherwise the complaints presenter, if one is set,
// is told, and the call is refused.
bool TTheRegIniFile::CheckPath() {
    if (!FArea.isEmpty() && !FSection.isEmpty())
        return true;
    if (TMessagePresenter* complaints = ComplaintsSlot())
        complaints->Present(MessageRequest(QStringLiteral("Bitte Area und Section angeben."),
                                           QString(), mkError, mbtOK));
    return false;
}

TMessagePresenter*& TTheRegIniFile::ComplaintsSlot() {
    // There is one presenter for the whole process. It is null until SetComplaints, so missing
    // paths go unreported.
    static TMessagePresenter* complaints = nullptr;
    return complaints;
}

TMessagePresenter* TTheRegIniFile::SetComplaints(TMessagePresenter* complaints) {
    TMessagePresenter* previous = ComplaintsSlot();
    ComplaintsSlot() = complaints;
    // Handing back the previous presenter lets the caller restore it.
    return previous;
}

QString TTheRegIniFile::FullKey(const QString& what) const {
    return SettingsFileKey(KeyPath(), what);
}

namespace {

template <class Stamp> Stamp StampFrom(const struct stat& info) {
    // Device, inode, size and both times in nanoseconds together mark one version of the file. A
    // replacement made by rename brings a different inode, even when size and times match.
    return {true,
            static_cast<qint64>(info.st_dev),
            static_cast<qint64>(info.st_ino),
            static_cast<qint64>(info.st_size),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

} // namespace

TTheRegIniFile::TStamp TTheRegIniFile::StampOfFile(const QString& fileName) {
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return TStamp();
    return StampFrom<TStamp>(info);
}

TTheRegIniFile::TStamp TTheRegIniFile::StampOfHandle(int handle) {
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        return TStamp();
    return StampFrom<TStamp>(info);
}

void TTheRegIniFile::Load() {
    FValues.clear();
    FUnreadable = false;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FStamp = StampOfFile(FFileName);
        // A file that exists but cannot be opened is marked unreadable, and Flush then refuses to
        // write. A missing file just has no values.
        FUnreadable = FStamp.Exists;
        return;
    }
    // The version read is the one the open handle points at, whoever replaces the file next.
    FStamp = StampOfHandle(file.handle());
    const QByteArray content = file.readAll();
    file.close();
    QByteArray migrated;
    if (MigrateLegacySettingsText(FFileName, content, migrated)) {
        // The migration rewrote the file, so the stamp is taken again. Otherwise the next Refresh
        // would reload needlessly.
        FStamp = StampOfFile(FFileName);
        ParseSettingsText(migrated, FValues);
    } else {
        ParseSettingsText(content, FValues);
    }
}

// Checking costs one stat; the file is read again only when another writer replaced it.
void TTheRegIniFile::Refresh() {
    if (StampOfFile(FFileName) != FStamp)
        Load();
}

bool TTheRegIniFile::Flush() {
    if (FPending.isEmpty())
        return true;
    // FPending is emptied before writing, so a failed write does not carry these changes into a
    // later Flush.
    const QMap<QString, std::optional<QString>> pending = std::exchange(FPending, {});
    Refresh(); // keeps what another writer put in meanwhile
    if (FUnreadable)
        return false; // writing would lose what cannot be read
    // Changes go onto a copy, so FValues changes only once the file is written.
    QSettings::SettingsMap values = FValues;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (it.value())
            values.insert(it.key(), *it.value());
        else
            values.remove(it.key());
    }
    if (!ReplaceSettingsFile(FFileName, SettingsFileText(values)))
        return false;
    FValues = std::move(values);
    // Stamping its own write keeps the next Refresh from reloading it.
    FStamp = StampOfFile(FFileName);
    return true;
}

bool TTheRegIniFile::Set(const QString& what, std::optional<QString> value) {
    if (!CheckPath())
        return false;
    // A later write to the same key replaces the queued one, and nullopt queues a delete.
    FPending.insert(FullKey(what), std::move(value));
    // While a TUpdate is open, the change is only queued and the call reports true.
    return FUpdates > 0 || Flush();
}

TTheRegIniFile::TUpdate::TUpdate(TTheRegIniFile& settings) : FSettings(settings) {
    // A nesting counter: only the TUpdate that brings it back to zero writes.
    ++FSettings.FUpdates;
}

TTheRegIniFile::TUpdate::~TUpdate() {
    Commit();
}

bool TTheRegIniFile::TUpdate::Commit() {
    if (FDone)
        return FResult;
    FDone = true;
    // With two nested updates, the inner Commit goes from 2 to 1 and writes nothing; the outer
    // goes from 1 to 0 and flushes. A second Commit returns the cached result.
    FResult = --FSettings.FUpdates > 0 || FSettings.Flush();
    return FResult;
}

std::optional<QString> TTheRegIniFile::Str(const QString& what) {
    if (!CheckPath())
        return std::nullopt;
    const QString key = FullKey(what);
    QString text;
    // Queued values are read first, so a read inside an update sees its own writes, and a queued
    // delete reads as absent.
    if (const auto held = FPending.constFind(key); held != FPending.cend()) {
        if (!held.value())
            return std::nullopt;
        text = *held.value();
    } else {
        Refresh();
        const auto stored = FValues.constFind(key);
        if (stored == FValues.cend())
            return std::nullopt;
        text = ValueText(stored.value());
    }
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    // Text after the first NUL is dropped.
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

std::optional<int> TTheRegIniFile::Int(const QString& what) {
    const std::optional<QString> text = Str(what);
    int value = 0;
    if (!text || !ParseSettingsInt(*text, value))
        return std::nullopt;
    return value;
}

std::optional<bool> TTheRegIniFile::Bool(const QString& what) {
    const std::optional<QString> text = Str(what);
    int ignored = 0;
    if (!text || !ParseSettingsInt(*text, ignored))
        return std::nullopt;
    // Only "1" is true. "2", "01" or " 1" parse as numbers but read as false, and a value that is
    // no number reads as absent.
    return *text == QLatin1String("1");
}

QByteArray TTheRegIniFile::RStr(const QString& what, const QByteArray& defaultValue) {
    const std::optional<QString> text = Str(what);
    // The default applies only when the value is absent or Area or Section is missing.
    return text ? ToAnsi(*text) : defaultValue;
}

bool TTheRegIniFile::WStr(const QString& what, const QString& value) {
    return Set(what, value);
}

bool TTheRegIniFile::WStr(const QString& what, const QByteArray& value) {
    return Set(what, FromAnsi(value));
}

bool TTheRegIniFile::WInt(const QString& what, int value) {
    return Set(what, QString::number(value));
}

bool TTheRegIniFile::WBool(const QString& what, bool value) {
    return Set(what, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TTheRegIniFile::DeleteValue(const QString& what) {
    return Set(what, std::nullopt);
}

// Accepts leading spaces (not tabs), an optional sign, then digits only. " +12" gives 12, while
// "12 ", "" and "-" fail.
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
        // Checking after each digit keeps long inputs from overflowing acc.
        if (acc < std::numeric_limits<int>::min())
            return false;
    }
    if (!negative) {
        acc = -acc;
        // "2147483648" reaches -2147483648 and is rejected after negation, while "-2147483648" is
        // accepted.
        if (acc > std::numeric_limits<int>::max())
            return false;
    }
    value = static_cast<int>(acc);
    return true;
}

} // namespace vindera
