#pragma once

// The address book servers of the sync tests: Radicale and Xandikos as scripts/dav-servers
// starts them (CTest starts them once and names them in VINDERA_DAV_SERVERS; a test binary
// run by hand starts its own), a server that answers badly on purpose (tests/sync/fake_dav.py)
// in front of them, and a fresh address book for each test.

#include "support/CoreApp.h"
#include "sync/DavTransport.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace vindera {

struct TDavServers {
    QString Folder; // what scripts/dav-servers was started with
    QUrl Radicale, RadicaleTls, Xandikos;
    QByteArray TlsSha256; // the https port's certificate
    QMap<QString, QString> Passwords;
    QString TlsCertificate() const { return Folder + QStringLiteral("/radicale/cert.pem"); }
    QString TlsKey() const { return Folder + QStringLiteral("/radicale/key.pem"); }
};

namespace detail {

inline QMap<QString, QString> ReadEnvFile(const QString& path) {
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// Servers this process started itself, stopped when it ends.
struct TOwnServers {
    QTemporaryDir Dir;
    ~TOwnServers() {
        const QByteArray stop = QByteArray(VINDERA_SOURCE_DIR "/scripts/dav-servers stop '") +
                                QFile::encodeName(Dir.path()) + "'";
        if (std::system(stop.constData()) != 0)
            std::fputs("dav-servers stop failed\n", stderr);
    }
};

inline QString StartOwnServers() {
    static TOwnServers own;
    QProcess script;
    script.start(QStringLiteral(VINDERA_SOURCE_DIR "/scripts/dav-servers"),
                 {QStringLiteral("start"), own.Dir.path()});
    if (!script.waitForFinished(300000) || script.exitCode() != 0)
        ADD_FAILURE() << "scripts/dav-servers start: "
                      << script.readAllStandardError().toStdString();
    return own.Dir.filePath(QStringLiteral("servers.env"));
}

} // namespace detail

inline const TDavServers& DavServers() {
    static const TDavServers servers = [] {
        CoreApp();
        QString env = qEnvironmentVariable("VINDERA_DAV_SERVERS");
        if (env.isEmpty())
            env = detail::StartOwnServers();
        const auto values = detail::ReadEnvFile(env);
        TDavServers s;
        s.Folder = QFileInfo(env).absolutePath();
        s.Radicale = QUrl(values.value(QStringLiteral("RADICALE_URL")));
        s.RadicaleTls = QUrl(values.value(QStringLiteral("RADICALE_TLS_URL")));
        s.Xandikos = QUrl(values.value(QStringLiteral("XANDIKOS_URL")));
        s.TlsSha256 =
            QByteArray::fromHex(values.value(QStringLiteral("RADICALE_TLS_SHA256")).toLatin1());
        for (const QString& entry : values.value(QStringLiteral("RADICALE_USERS"))
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            s.Passwords.insert(entry.section(QLatin1Char(':'), 0, 0),
                               entry.section(QLatin1Char(':'), 1));
        EXPECT_TRUE(s.Radicale.isValid() && s.Xandikos.isValid())
            << "no servers in " << env.toStdString();
        return s;
    }();
    return servers;
}

enum class TServerKind { Radicale, Xandikos };

inline const char* ServerName(TServerKind kind) {
    return kind == TServerKind::Radicale ? "Radicale" : "Xandikos";
}

// How to reach one of the servers as erika (Xandikos has no login).
inline TDavServer ServerLogin(TServerKind kind, const QString& user = QStringLiteral("erika")) {
    TDavServer server;
    if (kind == TServerKind::Radicale) {
        server.Url = DavServers().Radicale;
        server.User = user;
        server.Password = DavServers().Passwords.value(user);
    } else {
        server.Url = DavServers().Xandikos;
    }
    return server;
}

// The folder under which a user may make address books.
inline QUrl HomeOf(TServerKind kind, const QString& user = QStringLiteral("erika")) {
    const QUrl root = kind == TServerKind::Radicale ? DavServers().Radicale : DavServers().Xandikos;
    return root.resolved(QUrl(kind == TServerKind::Radicale ? user + QLatin1Char('/')
                                                            : QStringLiteral("user/contacts/")));
}

// A new, empty address book for one test, with displayName when given.
inline QUrl NewAddressBook(TServerKind kind, const QString& displayName = QString(),
                           const QString& user = QStringLiteral("erika")) {
    const QUrl book =
        HomeOf(kind, user)
            .resolved(QUrl(QStringLiteral("t-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/')));
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:mkcol xmlns:d=\"DAV:\" "
                      "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop><d:resourcetype>"
                      "<d:collection/><c:addressbook/></d:resourcetype>";
    if (!displayName.isEmpty())
        body += "<d:displayname>" + displayName.toHtmlEscaped().toUtf8() + "</d:displayname>";
    body += "</d:prop></d:set></d:mkcol>";
    TDavTransport transport(ServerLogin(kind, user));
    const TDavResponse made =
        transport.Send({"MKCOL", book, body, {{"Content-Type", "application/xml; charset=utf-8"}}});
    EXPECT_EQ(made.Status, 201) << made.Message.toStdString() << made.Body.toStdString();
    return book;
}

// An address book of Radicale's with count cards, written straight into its storage (much
// faster than as many PUTs); card i is made by card(i) and stored as "card-i.vcf".
inline QUrl AddressBookOnDisk(int count, const std::function<QByteArray(int)>& card) {
    const QString name =
        QStringLiteral("disk-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir folder(DavServers().Folder + QStringLiteral("/radicale/storage/collection-root/erika/") +
                name);
    EXPECT_TRUE(folder.mkpath(QStringLiteral(".")));
    QFile props(folder.filePath(QStringLiteral(".Radicale.props")));
    EXPECT_TRUE(props.open(QIODevice::WriteOnly));
    props.write(R"({"D:displayname": "Platte", "tag": "VADDRESSBOOK"})");
    props.close();
    for (int i = 0; i < count; ++i) {
        QFile file(folder.filePath(QStringLiteral("card-%1.vcf").arg(i)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card(i));
    }
    return HomeOf(TServerKind::Radicale).resolved(QUrl(name + QLatin1Char('/')));
}

// tests/sync/fake_dav.py: in front of upstream (or of nothing), over https with the test
// certificate when asked.
class TFakeDav {
public:
    explicit TFakeDav(const QUrl& upstream = QUrl(), bool tls = false) {
        QStringList args{QStringLiteral(VINDERA_SOURCE_DIR "/tests/sync/fake_dav.py"),
                         QStringLiteral("--dir"), FDir.path()};
        if (upstream.isValid())
            args << QStringLiteral("--upstream") << upstream.toString();
        if (tls)
            args << QStringLiteral("--tls") << DavServers().TlsCertificate()
                 << DavServers().TlsKey();
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer waited;
        waited.start();
        const QString urls = FDir.filePath(QStringLiteral("urls"));
        while (!QFile::exists(urls) && waited.elapsed() < 30000 &&
               FProcess.state() != QProcess::NotRunning)
            QThread::msleep(20);
        const auto values = detail::ReadEnvFile(urls);
        FMain = QUrl(values.value(QStringLiteral("MAIN")));
        FOther = QUrl(values.value(QStringLiteral("OTHER")));
        EXPECT_TRUE(FMain.isValid()) << "fake_dav.py did not start";
    }
    ~TFakeDav() {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }
    TFakeDav(const TFakeDav&) = delete;
    TFakeDav& operator=(const TFakeDav&) = delete;

    QUrl Main() const { return FMain; }
    QUrl Other() const { return FOther; }
    // The same path on the fake as url has upstream.
    QUrl Through(const QUrl& url) const {
        QUrl through = FMain;
        through.setPath(url.path());
        return through;
    }

    // JSON list of rules, see fake_dav.py.
    void SetRules(const QByteArray& json) {
        QFile file(FDir.filePath(QStringLiteral("rules.json.tmp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        QFile::remove(FDir.filePath(QStringLiteral("rules.json")));
        ASSERT_TRUE(file.rename(FDir.filePath(QStringLiteral("rules.json"))));
    }

    // Every request seen so far: server ("main" or "other"), method, path, authorization.
    QList<QJsonObject> Log() const {
        QList<QJsonObject> entries;
        QFile file(FDir.filePath(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                entries.append(QJsonDocument::fromJson(line).object());
        return entries;
    }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    QUrl FMain, FOther;
};

} // namespace vindera
