#include "shell/OnlyOne.h"

#include "shell/Message.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace vindera {

namespace {

const QByteArray kRestoreRequest = QByteArrayLiteral("restore");
constexpr int kMaxRequestLength = 64;
constexpr int kSendTimeoutMs = 1000;
// A lock file is written right after it is created; one that still has no
// readable owner after this long was left half-written by a crash.
constexpr qint64 kUnreadableLockAgeMs = 5000;

QString UserName() {
    QString name;
#ifdef Q_OS_UNIX
    if (const passwd* entry = getpwuid(geteuid()))
        name = QString::fromLocal8Bit(entry->pw_name);
#endif
    if (name.isEmpty())
        name = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    // The name becomes part of file names.
    for (QChar& c : name) {
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.'))
            c = u'_';
    }
    return name;
}

} // namespace

TSingleInstance::TSingleInstance(const QString& name, const QString& directory, QObject* parent)
    : QObject(parent), FName(name.isEmpty() ? DefaultName() : name),
      FDirectory(directory.isEmpty() ? DefaultDirectory() : directory) {}

TSingleInstance::~TSingleInstance() {
    // Socket first: once the lock is free a new first copy may already be
    // setting up its own socket under the same name.
    if (FServer)
        FServer->close();
    FLock.reset();
}

QString TSingleInstance::DefaultName() {
    QString name = QStringLiteral("vindera-") + UserName();
#ifdef Q_OS_UNIX
    name += u'-' + QString::number(geteuid());
#endif
    return name;
}

QString TSingleInstance::DefaultDirectory() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString TSingleInstance::LockFilePath() const {
    return QDir(FDirectory).filePath(FName + QStringLiteral(".lock"));
}

QString TSingleInstance::ServerName() const {
#ifdef Q_OS_WIN
    return FName; // a pipe name, not a path
#else
    return QDir(FDirectory).filePath(FName + QStringLiteral(".socket"));
#endif
}

bool TSingleInstance::TryAcquire() {
    if (FLock && FLock->isLocked())
        return true;

    QDir().mkpath(FDirectory);
    FLock = std::make_unique<QLockFile>(LockFilePath());
    // Never stale by age: the first copy may run for weeks. QLockFile still
    // takes over a lock whose process is gone.
    FLock->setStaleLockTime(0);
    bool locked = FLock->tryLock(0);
    if (!locked && FLock->error() == QLockFile::LockFailedError && LockIsUnreadableAndOld()) {
        FLock->removeStaleLockFile();
        locked = FLock->tryLock(0);
    }
    if (!locked) {
        FAnotherRunning = FLock->error() == QLockFile::LockFailedError;
        FLock.reset();
        return !FAnotherRunning;
    }
    FAnotherRunning = false;
    StartServer();
    return true;
}

bool TSingleInstance::LockIsUnreadableAndOld() const {
    qint64 pid = 0;
    QString host;
    QString application;
    if (FLock->getLockInfo(&pid, &host, &application))
        return false; // QLockFile judges readable locks itself
    const QFileInfo info(LockFilePath());
    if (!info.exists())
        return true; // released meanwhile: just try again
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    return qAbs(age) > kUnreadableLockAgeMs;
}

void TSingleInstance::StartServer() {
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A copy that crashed leaves its socket file behind; we hold the lock, so
    // any socket under our name is such a leftover.
    QLocalServer::removeServer(ServerName());
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
    // Failing to listen leaves the program running; a second start then still
    // ends, it just cannot bring this copy forward.
    FServer->listen(ServerName());
}

void TSingleInstance::AcceptConnections() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequests(socket); });
        ReadRequests(socket);
    }
}

void TSingleInstance::ReadRequests(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequestLength + 2).trimmed();
        if (line == kRestoreRequest)
            emit restoreRequested();
    }
    // A line this long is nothing we sent.
    if (socket->bytesAvailable() > kMaxRequestLength)
        socket->abort();
}

bool TSingleInstance::SendRestore() {
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kSendTimeoutMs))
        return false;
    const QByteArray message = kRestoreRequest + '\n';
    if (socket.write(message) != message.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kSendTimeoutMs))
            return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kSendTimeoutMs);
    return true;
}

bool RunSingleInstanceCheck(TSingleInstance& instance, TMessagePresenter& messages) {
    if (instance.TryAcquire())
        return true;
    messages.Present(
        MessageRequest(QStringLiteral("Vindera läuft bereits! Nutzen Sie die vorhandene Instanz."),
                       QString(), mkError, mbtOK));
    instance.SendRestore();
    return false;
}

} // namespace vindera
