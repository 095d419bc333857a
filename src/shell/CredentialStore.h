#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace vindera {

// Secrets of the program (the SMS gateway password, the auto-login credentials) in the
// desktop's credential store (Secret Service through QtKeychain), never in the settings file.
// Without a credential store the values live in this object for the running session only.
// The calls block in a local event loop until the store answers; a QCoreApplication must exist.
class TCredentialStore {
public:
    static constexpr const char* ServiceName = "Vindera";
    static constexpr const char* ZirpelPasswordKey = "ZirpelPassword";
    // User name, TAB, password in one entry, so that the two cannot get out of step.
    static constexpr const char* AutoLoginKey = "AutoLogin/Credentials";

    TCredentialStore() = default;
    TCredentialStore(const TCredentialStore&) = delete;
    TCredentialStore& operator=(const TCredentialStore&) = delete;

    // Whether a credential store answers; asked once, then remembered.
    bool Available();

    // True when a value was found, in the credential store or among the session's values.
    bool Read(const QString& key, QString& value);
    // True when the credential store took the value. Otherwise it is kept for this session.
    bool Write(const QString& key, const QString& value);
    // True when no value is left under the key, neither in the store nor in the session.
    bool Remove(const QString& key);

    bool ReadAutoLogin(QString& userName, QString& password);
    bool WriteAutoLogin(const QString& userName, const QString& password);
    bool ClearAutoLogin() { return Remove(QString::fromLatin1(AutoLoginKey)); }

private:
    std::optional<bool> FAvailable;
    QHash<QString, QString> FSessionValues;
};

} // namespace vindera
