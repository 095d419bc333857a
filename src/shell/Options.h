#pragma once

#include <QString>

#include <cstdint>

namespace vindera {

class TTheRegIniFile;
class TCredentialStore;

struct TProxySettings {
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUserName;
    QString ProxyPassword;
};

// Stands for "no gateway set" in the settings (older versions wrote it as the default).
inline constexpr const char* DefaultZirpelHost = "gateway.zirpel.invalid";

// The gateway of fresh settings: the build's own, or none (DefaultZirpelHost).
QString DefaultGatewayHost();
// Whether host names a gateway: neither empty nor the stand-in for none.
bool GatewayHostIsSet(const QString& host);

struct TZirpelSettings {
    QString Username;
    QString Password; // kept in the credential store, never in the settings file
    // On unless the user turned it off: the account password travels in the request.
    bool HTTPS = true;
    int SMSType = 0; // 0 without sender, 1 with the user's own sender
    // The gateway's host name, with an optional port. Unless the build names its gateway the
    // default is none, so that no password goes to a guessed host.
    QString Host = DefaultGatewayHost();
};

// Program settings, read once at start and written after login and by the settings dialog.
struct TOptions {
    bool ShowAsIcon = true;
    QString DataPath;
    std::uint8_t DefaultCrypt = 0; // TCryptTypes ordinal, taken as stored
    bool CreateBAKFiles = true;
    bool AutoSave = true;
    bool LockIt = true;
    int LockTime = 30; // seconds, never below 30
    int HotKey1 = 16505;
    int HotKey2 = 16506;
    int HotKey3 = 16507;
    QString LastUserName;
    std::uint8_t ProgramStyle = 0;
    QString MenuFont = QStringLiteral("Tahoma");
    TProxySettings ProxySettings;
    TZirpelSettings ZirpelSettings;
    bool CAPIMon = false;
};

// Written under Software\Quendel Software at every start.
inline constexpr const char* ProgramVersion = "2.10";

// Folder of the program file, with a trailing '/'.
QString ProgramFolder();
// Where address files live unless the settings name another folder: ~/.local/share/Vindera/
QString DefaultDataFolder();

// Fills options from the settings; the SMS gateway password comes from the credential store.
// Leaves the Area at \Software\Quendel Software\Vdx\ for the later users of regIni.
void LoadOptions(TOptions& options, TTheRegIniFile& regIni, TCredentialStore& credentials);
// Writes options back in one replacement of the settings file; MenuFont and InstallPath are not
// written, the SMS gateway password goes to the credential store. False when the settings file
// could not be written.
bool SaveOptions(const TOptions& options, TTheRegIniFile& regIni, TCredentialStore& credentials);

} // namespace vindera
