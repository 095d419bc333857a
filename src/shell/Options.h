#pragma once

#include <QString>

#include <cstdint>

namespace vindera {

class TTheRegIniFile;

struct TProxySettings {
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUserName;
    QString ProxyPassword;
};

struct TZirpelSettings {
    QString Username;
    QString Password; // kept in the credential store, never in the settings file
    bool HTTPS = false;
    int SMSType = 0; // 0 without sender, 1 with the user's own sender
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

} // namespace vindera
