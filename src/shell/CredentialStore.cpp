#include "shell/CredentialStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace vindera {

namespace {

// The probe reads a key that is never written: "not found" means a store answered.
constexpr auto ProbeTimeoutMs = 10 * 1000;
// Long enough for the user to answer an unlock prompt of the desktop's keyring.
constexpr auto JobTimeoutMs = 120 * 1000;

struct JobResult {
    QKeychain::Error Error = QKeychain::OtherError;
    QString Text;
};

// Runs the job to its end in a local event loop. On a time-out the job is left to finish
// and delete itself (auto-delete): deleting it while the store still works on it is unsafe.
JobResult RunJob(QKeychain::Job* job, int timeoutMs) {
    JobResult result;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        result.Error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            result.Text = read->textData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    loop.exec();
    return result;
}

QKeychain::ReadPasswordJob* NewReadJob(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(TCredentialStore::ServiceName));
    job->setKey(key);
    return job;
}

} // namespace

bool TCredentialStore::Available() {
    if (!FAvailable) {
        const JobResult probe = RunJob(NewReadJob(QStringLiteral("Probe")), ProbeTimeoutMs);
        FAvailable = probe.Error == QKeychain::NoError || probe.Error == QKeychain::EntryNotFound;
    }
    return *FAvailable;
}

bool TCredentialStore::Read(const QString& key, QString& value) {
    const auto session = FSessionValues.constFind(key);
    if (session != FSessionValues.constEnd()) {
        value = *session;
        return true;
    }
    if (!Available())
        return false;
    const JobResult read = RunJob(NewReadJob(key), JobTimeoutMs);
    if (read.Error != QKeychain::NoError)
        return false;
    value = read.Text;
    return true;
}

bool TCredentialStore::Write(const QString& key, const QString& value) {
    if (Available()) {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(ServiceName));
        job->setKey(key);
        job->setTextData(value);
        if (RunJob(job, JobTimeoutMs).Error == QKeychain::NoError) {
            FSessionValues.remove(key);
            return true;
        }
    }
    FSessionValues.insert(key, value);
    return false;
}

bool TCredentialStore::Remove(const QString& key) {
    FSessionValues.remove(key);
    if (!Available())
        return true;
    auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(ServiceName));
    job->setKey(key);
    const QKeychain::Error error = RunJob(job, JobTimeoutMs).Error;
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

bool TCredentialStore::ReadAutoLogin(QString& userName, QString& password) {
    QString stored;
    if (!Read(QString::fromLatin1(AutoLoginKey), stored))
        return false;
    // User names hold no control characters, so the first TAB ends the name.
    const qsizetype tab = stored.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return false;
    userName = stored.left(tab);
    password = stored.mid(tab + 1);
    return true;
}

bool TCredentialStore::WriteAutoLogin(const QString& userName, const QString& password) {
    return Write(QString::fromLatin1(AutoLoginKey), userName + QLatin1Char('\t') + password);
}

} // namespace vindera
