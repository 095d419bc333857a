/*
 * Loads and saves the program settings through TTheRegIniFile, and sends the gateway password to
 * TCredentialStore instead of the settings file. LoadOptions runs at start: it writes the version
 * and install path, then reads each option with its default and clamps the ranged ones.
 * SaveOptions writes the options back. Both run inside one TTheRegIniFile::TUpdate, so all their
 * writes reach the file in a single replacement. Both leave Area and Section at the options
 * section.
 */
#include "shell/Options.h"

#include "shell/AppIdentity.h"
#include "shell/CredentialStore.h"
#include "shell/RegIni.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace vindera {

namespace {

const QString OptionsArea = QStringLiteral("\\Software\\Quendel Software\\Vdx\\");
const QString OptionsSection = QStringLiteral("Options");

// Only a non-empty path gets the '/', so an empty result still shows that no folder was found;
// "/opt/v" becomes "/opt/v/".
QString WithTrailingSlash(QString path) {
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// An old settings file may still hold the password in plain text: use it, and move it into the
// credential store when there is one. Without a store it stays where it is rather than be lost.
QString ReadZirpelPassword(TTheRegIniFile& regIni, TCredentialStore& credentials) {
    const QString key = QString::fromLatin1(TCredentialStore::ZirpelPasswordKey);
    QString password;
    // When the store has the password, the settings file is not consulted at all.
    if (credentials.Read(key, password))
        return password;
    const std::optional<QString> old = regIni.Str(key);
    if (!old)
        return QString();
    // The old value is deleted when it is empty, since there is nothing to move, or when the store
    // took it. If Write fails, the plain text stays and is still returned.
    if (old->isEmpty() || credentials.Write(key, *old))
        regIni.DeleteValue(key);
    return *old;
}

} // namespace

QString DefaultGatewayHost() {
    const QString gateway = ProgramSmsGateway();
    // When ProgramSmsGateway is empty, the result is DefaultZirpelHost, which GatewayHostIsSet
    // treats as unset.
    return gateway.isEmpty() ? QString::fromLatin1(DefaultZirpelHost) : gateway;
}

bool GatewayHostIsSet(const QString& host) {
    const QString trimmed = host.trimmed();
    // Trimming makes "  " count as unset.
    return !trimmed.isEmpty() && trimmed != QLatin1String(DefaultZirpelHost);
}

QString ProgramFolder() {
    // applicationDirPath needs a QCoreApplication. Before one exists, the Linux link to the
    // running executable is resolved instead; if that fails, the result is empty.
    if (QCoreApplication::instance())
        return WithTrailingSlash(QCoreApplication::applicationDirPath());
    return WithTrailingSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

QString DefaultDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data location, address files go next to the program.
    if (base.isEmpty())
        return ProgramFolder();
    return WithTrailingSlash(base) + QStringLiteral("Vindera/");
}

void LoadOptions(TOptions& options, TTheRegIniFile& regIni, TCredentialStore& credentials) {
    // What a start writes (version, install path, a password moved away) goes out in one write.
    TTheRegIniFile::TUpdate update(regIni);
    // Proxy settings are reset on every load and are never read from the file.
    options.ProxySettings = TProxySettings();

    // The version is written under the product key before Area and Section switch to the options
    // section. Every key goes to whatever Area and Section are current, so this order decides
    // where it lands.
    regIni.SetArea(QStringLiteral("\\Software\\"));
    regIni.SetSection(QStringLiteral("Quendel Software"));
    regIni.WStr(QStringLiteral("Vindera"), QString::fromLatin1(ProgramVersion));

    regIni.SetArea(OptionsArea);
    regIni.SetSection(OptionsSection);

    options.LastUserName = regIni.RStr(QStringLiteral("LastUserName"), QString());
    options.MenuFont = regIni.RStr(QStringLiteral("MenuFont"), QStringLiteral("Tahoma"));
    // The cast keeps only the low 8 bits, so a stored 300 becomes 44.
    options.ProgramStyle =
        static_cast<std::uint8_t>(regIni.RInt(QStringLiteral("ProgramStyle"), 0));

    regIni.WStr(QStringLiteral("InstallPath"), ProgramFolder());
    options.ShowAsIcon = regIni.RBool(QStringLiteral("ShowAsIcon"), true);

    // value_or applies only when DataPath is absent. A DataPath that is present but empty stays
    // empty.
    options.DataPath = regIni.Str(QStringLiteral("DataPath")).value_or(DefaultDataFolder());

    options.DefaultCrypt =
        static_cast<std::uint8_t>(regIni.RInt(QStringLiteral("DefaultCrypt"), 0));

    options.CreateBAKFiles = regIni.RBool(QStringLiteral("CreateBAKFiles"), true);

    // Absent means on; a present value that is no number means off.
    options.AutoSave = regIni.Str(QStringLiteral("AutoSave"))
                           ? regIni.RBool(QStringLiteral("AutoSave"), false)
                           : true;

    options.LockIt = regIni.RBool(QStringLiteral("LockIt"), true);
    // A stored 10 becomes 30.
    options.LockTime = regIni.RInt(QStringLiteral("LockTime"), 30);
    if (options.LockTime < 30)
        options.LockTime = 30;

    // Member pointers let one loop read all three keys, each with its own fallback.
    const struct {
        int TOptions::*Field;
        const char* Name;
        int Fallback;
    } hotKeys[] = {{&TOptions::HotKey1, "HotKey1", 16505},
                   {&TOptions::HotKey2, "HotKey2", 16506},
                   {&TOptions::HotKey3, "HotKey3", 16507}};
    // An empty value reads as 0; an absent one, or one that is no number, as the fallback.
    for (const auto& hotKey : hotKeys) {
        const std::optional<QString> text = regIni.Str(QString::fromLatin1(hotKey.Name));
        // For an empty text, ParseSettingsInt is never called, so value keeps its 0.
        int value = 0;
        options.*hotKey.Field =
            text && (text->isEmpty() || ParseSettingsInt(*text, value)) ? value : hotKey.Fallback;
    }

    TZirpelSettings& zirpel = options.ZirpelSettings;
    zirpel.Username = regIni.RStr(QStringLiteral("ZirpelUsername"), QString());
    // Moving an old plain-text password deletes its settings value. That delete joins this
    // function's single write.
    zirpel.Password = ReadZirpelPassword(regIni, credentials);
    zirpel.HTTPS = regIni.RBool(QStringLiteral("ZirpelHTTPS"), true);
    // Earlier versions wrote the stand-in for none as the default: the default it is.
    zirpel.Host = regIni.RStr(QStringLiteral("ZirpelHost"), QString()).trimmed();
    // A host that is empty, or only DefaultZirpelHost, is replaced by DefaultGatewayHost.
    if (!GatewayHostIsSet(zirpel.Host))
        zirpel.Host = DefaultGatewayHost();
    zirpel.SMSType = regIni.RInt(QStringLiteral("SMSType"), 0);
    // Only 0 and 1 are kept; a stored 2 becomes 0.
    if (zirpel.SMSType < 0 || zirpel.SMSType > 1)
        zirpel.SMSType = 0;

    options.CAPIMon = regIni.RBool(QStringLiteral("CAPIMon"), false);
}

bool SaveOptions(const TOptions& options, TTheRegIniFile& regIni, TCredentialStore& credentials) {
    TTheRegIniFile::TUpdate update(regIni);
    regIni.SetArea(OptionsArea);
    regIni.SetSection(OptionsSection);

    regIni.WInt(QStringLiteral("ProgramStyle"), options.ProgramStyle);
    regIni.WStr(QStringLiteral("LastUserName"), options.LastUserName);
    regIni.WBool(QStringLiteral("ShowAsIcon"), options.ShowAsIcon);
    regIni.WStr(QStringLiteral("DataPath"), options.DataPath);
    regIni.WInt(QStringLiteral("DefaultCrypt"), options.DefaultCrypt);
    regIni.WBool(QStringLiteral("CreateBAKFiles"), options.CreateBAKFiles);
    regIni.WBool(QStringLiteral("AutoSave"), options.AutoSave);
    regIni.WBool(QStringLiteral("LockIt"), options.LockIt);
    regIni.WInt(QStringLiteral("LockTime"), options.LockTime);
    regIni.WInt(QStringLiteral("HotKey1"), options.HotKey1);
    regIni.WInt(QStringLiteral("HotKey2"), options.HotKey2);
    regIni.WInt(QStringLiteral("HotKey3"), options.HotKey3);

    const TZirpelSettings& zirpel = options.ZirpelSettings;
    regIni.WStr(QStringLiteral("ZirpelUsername"), zirpel.Username);
    const QString passwordKey = QString::fromLatin1(TCredentialStore::ZirpelPasswordKey);
    QString storedPassword;
    // The stored password is compared first, so an unchanged password is not written again. An
    // empty password removes the stored one.
    const bool stored = credentials.Read(passwordKey, storedPassword);
    if (zirpel.Password.isEmpty()) {
        if (stored)
            credentials.Remove(passwordKey);
    } else if (!stored || storedPassword != zirpel.Password) {
        credentials.Write(passwordKey, zirpel.Password);
    }
    regIni.WBool(QStringLiteral("ZirpelHTTPS"), zirpel.HTTPS);
    regIni.WStr(QStringLiteral("ZirpelHost"), zirpel.Host);
    regIni.WInt(QStringLiteral("SMSType"), zirpel.SMSType);
    regIni.WBool(QStringLiteral("CAPIMon"), options.CAPIMon);
    // Commit flushes only when this is the outermost update. The destructor's later Commit then
    // just returns this cached result.
    return update.Commit();
}

} // namespace vindera
