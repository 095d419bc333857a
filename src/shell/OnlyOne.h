#pragma once

#include "shell/Message.h"

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QLocalServer;
class QLocalSocket;

namespace vindera {

// One running copy per user: the first copy holds a lock file and listens on a
// local socket; a later copy finds the lock taken and asks the first, over the
// socket, to show its window again.
class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // name: base of the lock file and socket names, directory: where both live.
    // Empty means the per-user defaults (DefaultName(), DefaultDirectory()).
    explicit TSingleInstance(const QString& name = QString(), const QString& directory = QString(),
                             QObject* parent = nullptr);
    ~TSingleInstance() override;

    // "vindera-<user name>-<user id>".
    static QString DefaultName();
    // The per-user runtime folder, else the temporary folder.
    static QString DefaultDirectory();

    QString LockFilePath() const;
    QString ServerName() const;

    // True when this is the first copy (it then holds the lock until destroyed
    // and accepts restore requests); false when another copy runs. A lock that
    // cannot be created at all does not stop the program: that counts as first.
    bool TryAcquire();
    bool AnotherInstanceRunning() const { return FAnotherRunning; }

    // Asks the running copy to show its window. True when the request was sent.
    bool SendRestore();

signals:
    // In the first copy: a later start asked for the window.
    void restoreRequested();

private:
    void StartServer();
    void AcceptConnections();
    void ReadRequests(QLocalSocket* socket);
    bool LockIsUnreadableAndOld() const;

    QString FName;
    QString FDirectory;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
    bool FAnotherRunning = false;
};

// The check at program start. Another copy running: tells the user, asks that
// copy to come forward and returns false (this copy then ends without a login).
bool RunSingleInstanceCheck(TSingleInstance& instance, TMessagePresenter& messages);

} // namespace vindera
