// The SMS gateway client against gateways and proxies on 127.0.0.1, over HTTP and HTTPS with
// certificates made for the run.

#include "shell/Options.h"
#include "storage/Ansi.h"
#include "support/CoreApp.h"
#include "support/QtPrint.h"
#include "telephony/ZirpelSend.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

using namespace vindera;

namespace {

// ---------------------------------------------------------------------------
// Qt's log lines while a test runs.

// Qt logs from its own threads too.
QMutex& LogLock() {
    // A function-local static is built on first use and that start-up is thread-safe, so the
    // handler can lock this mutex from any Qt thread that logs.
    static QMutex lock;
    return lock;
}

// Holds every message collected since the last TakeLog; only touch it while holding LogLock.
QStringList& LogLines() {
    static QStringList lines;
    return lines;
}

// Installed as the Qt message handler, it keeps only the message text, dropping type and context,
// so TearDown can search everything Qt logged for the password.
void CollectLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker locker(&LogLock());
    LogLines() << message;
}

// Returns the collected lines and leaves the list empty in one locked step; SetUp calls it to
// discard output from earlier tests.
QStringList TakeLog() {
    QMutexLocker locker(&LogLock());
    return std::exchange(LogLines(), {});
}

// ---------------------------------------------------------------------------
// A gateway (or proxy) that answers each request from a script.

struct TAnswer {
    // Reply writes a response; Silence writes nothing and leaves the connection open, so the
    // client can only end by its timeout. The defaults give a closed 200 "OK".
    enum TKind { Reply, Silence } Kind = Reply;
    int Status = 200;
    QByteArray Body = "OK";
    // Raw header lines, each ending in "\r\n", spliced in before the blank line that ends the
    // head.
    QByteArray ExtraHeaders;
    // When set, no "Connection: close" is sent and the socket stays connected, so the client may
    // reuse it.
    bool KeepOpen = false;
    // The braced lists fill fields in declaration order: Kind, Status, Body, then ExtraHeaders and
    // KeepOpen.
    static TAnswer Ok(const QByteArray& body) { return {Reply, 200, body}; }
    static TAnswer Status500() { return {Reply, 500, "boom"}; }
    static TAnswer Quiet() { return {Silence}; }
};

// The head of one request as Parse splits it; request bodies are never read.
struct TRequest {
    QByteArray Line; // "GET <target> HTTP/1.1"
    QByteArray Target;
    QList<QPair<QByteArray, QByteArray>> Headers;
    // Gives the value of the first header whose name matches case-insensitively, or an empty array
    // when none does, which looks the same as a header with an empty value.
    QByteArray Header(const QByteArray& name) const {
        for (const auto& [key, value] : Headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// Loopback HTTP or HTTPS server: each accepted socket is handed to Serve, each complete request
// head is parsed and recorded, and answers come from the scripted queue in order, falling back to
// a default 200 "OK" once it is empty.
class TTestServer : public QObject {
public:
    // tls: serve HTTPS with this certificate and key.
    explicit TTestServer(std::optional<QSslConfiguration> tls = std::nullopt) {
        if (tls) {
            auto* ssl = new QSslServer(this);
            ssl->setSslConfiguration(*tls);
            FServer = ssl;
        } else {
            FServer = new QTcpServer(this);
        }
        // Port 0 lets the system choose a free port; Port() and Host() read back the one actually
        // bound.
        FServer->listen(QHostAddress::LocalHost, 0);
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // One signal can stand for several queued connections, so the loop drains them all.
            while (QTcpSocket* socket = FServer->nextPendingConnection())
                Serve(socket);
        });
    }
    quint16 Port() const { return FServer->serverPort(); }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    // Replaces whatever scripted answers remain rather than appending to them.
    void Script(const std::vector<TAnswer>& answers) {
        FAnswers.assign(answers.begin(), answers.end());
    }
    // Answers to requests without Proxy-Authorization with 407.
    bool RequireProxyAuth = false;
    // Every parsed request in arrival order, including those answered with 407.
    std::vector<TRequest> Requests;

private:
    // The socket is reparented to the server so it dies with it. The shared buffer lives as long
    // as the connection, so a head split across reads is joined, and several requests on one
    // connection are each answered.
    void Serve(QTcpSocket* socket) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            qsizetype end;
            // Each "\r\n\r\n" ends one head; text after it stays buffered. Two heads arriving in
            // one read give two answers.
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                Answer(socket, Parse(head));
            }
        });
    }
    static TRequest Parse(const QByteArray& head) {
        TRequest request;
        const QList<QByteArray> lines = head.split('\n');
        request.Line = lines.value(0).trimmed();
        const QList<QByteArray> parts = request.Line.split(' ');
        request.Target = parts.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.append(
                    {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        return request;
    }
    // The request is recorded before any answer is chosen. A 407 leaves the scripted queue
    // untouched, so the retry with credentials still gets the first scripted answer.
    void Answer(QTcpSocket* socket, const TRequest& request) {
        Requests.push_back(request);
        TAnswer answer;
        if (RequireProxyAuth && request.Header("Proxy-Authorization").isEmpty()) {
            // KeepOpen is true here so the client can repeat the request with credentials on the
            // same connection.
            answer = {TAnswer::Reply, 407, "", "Proxy-Authenticate: Basic realm=\"test\"\r\n",
                      true};
        } else if (!FAnswers.empty()) {
            answer = FAnswers.front();
            FAnswers.pop_front();
        }
        // No bytes are written and the socket stays open, so the client times out.
        if (answer.Kind == TAnswer::Silence)
            return;
        // Content-Length is the body size in bytes; the reason phrase is always "Status", since
        // only the number matters.
        QByteArray response =
            "HTTP/1.1 " + QByteArray::number(answer.Status) + " Status\r\n" +
            "Content-Type: text/plain\r\nContent-Length: " +
            QByteArray::number(answer.Body.size()) + "\r\n" + answer.ExtraHeaders +
            (answer.KeepOpen ? "" : "Connection: close\r\n") + "\r\n" + answer.Body;
        socket->write(response);
        // disconnectFromHost waits for pending written data to be sent before closing.
        if (!answer.KeepOpen)
            socket->disconnectFromHost();
    }

    QTcpServer* FServer = nullptr;
    std::deque<TAnswer> FAnswers;
};

// ---------------------------------------------------------------------------
// Certificates for the run: a CA we trust, a server certificate for 127.0.0.1 and one for
// another name from it, and a server certificate from a CA nobody trusts.

struct TCertificates {
    // Holds every generated file; the directory is removed when this object is destroyed.
    QTemporaryDir Dir;
    // Empty on success. Otherwise Run sets it to the openssl command and its stderr; tests assert
    // it is empty first.
    QString Error;

    // Both self-signed CAs are made before the server certificates, because Server signs with
    // ca.crt/ca.key or other-ca.crt/other-ca.key. Construction stops at the first failing step.
    TCertificates() {
        const QStringList steps[] = {
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Vindera Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"},
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "other-ca.key", "-out", "other-ca.crt", "-days", "2", "-subj",
             "/CN=Unknown CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"},
        };
        for (const QStringList& step : steps)
            if (!Run(step))
                return;
        if (!Server("good", "ca", "IP:127.0.0.1") ||
            !Server("wrong-name", "ca", "DNS:other.invalid") ||
            !Server("untrusted", "other-ca", "IP:127.0.0.1"))
            return;
    }
    // Runs openssl from PATH with the temporary directory as working directory, so the relative
    // file names land there. Failing to finish within 60 s, or a nonzero exit code, counts as
    // failure.
    bool Run(const QStringList& arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(Dir.path());
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            Error = QStringLiteral("openssl %1: %2")
                        .arg(arguments.join(' '),
                             QString::fromLocal8Bit(openssl.readAllStandardError()));
            return false;
        }
        return true;
    }
    // Writes the extension file, then makes a key and CSR and signs the CSR with the named CA;
    // -CAcreateserial creates the serial file the CA needs.
    bool Server(const QString& name, const QString& ca, const QString& altName) {
        QFile ext(Dir.filePath(name + ".ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write(("subjectAltName=" + altName +
                   "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                      .toLatin1());
        ext.close();
        return Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name}) &&
               Run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-out", name + ".crt", "-days", "2", "-extfile",
                    name + ".ext"});
    }
    // Gives an empty array when the file cannot be opened.
    QByteArray Read(const QString& file) const {
        QFile f(Dir.filePath(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // VerifyNone stops the test server from asking the client for a certificate; the key is read
    // as EC to match the "-newkey ec" keys.
    QSslConfiguration ServerConfig(const QString& name) const {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(Read(name + ".crt")));
        config.setPrivateKey(QSslKey(Read(name + ".key"), QSsl::Ec));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        return config;
    }
    // Adds our CA to the default configuration, so the system CAs stay trusted too; the other CA
    // is not added.
    QSslConfiguration ClientConfig() const {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromData(Read(QStringLiteral("ca.crt"))));
        return config;
    }
};

// Built once on first call and shared by every test in the process, so only tests that use
// certificates pay for the openssl runs.
TCertificates& Certificates() {
    static TCertificates certificates;
    return certificates;
}

// ---------------------------------------------------------------------------

const QString kPassword = QStringLiteral("Geh&im=?#%+ Ä€");

// The value of one query parameter, unescaped and read as Windows-1252.
QString QueryValue(const QByteArray& target, const QByteArray& name) {
    // Without a '?', indexOf gives -1 and mid(0) scans the whole target.
    const qsizetype question = target.indexOf('?');
    for (const QByteArray& pair : target.mid(question + 1).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (pair.left(equals) != name)
            continue;
        QByteArray value = pair.mid(equals + 1);
        // '+' becomes a space before percent-decoding, so an encoded "%2B" still decodes to a
        // literal plus.
        value.replace('+', ' ');
        return FromAnsi(QByteArray::fromPercentEncoding(value));
    }
    // A marker no tested value equals, so a missing parameter fails the comparison.
    return QStringLiteral("<absent>");
}

// Fixture: SetUp routes Qt logging into CollectLog and presets credentials and short client
// delays; TearDown checks every log line and the last Send result for leaked secrets.
class ZirpelSendTest : public ::testing::Test {
protected:
    void SetUp() override {
        TakeLog();
        FPreviousHandler = qInstallMessageHandler(CollectLog);
        settings.Username = QStringLiteral("erika");
        settings.Password = kPassword;
        settings.HTTPS = false;
        // A 20 ms retry delay keeps the retry cases fast.
        client.RetryDelayMs = 20;
        client.TimeoutMs = 2000;
    }
    void TearDown() override {
        qInstallMessageHandler(FPreviousHandler);
        QStringList texts = TakeLog();
        texts << Result;
        // Neither the password nor its escaped form in any text the program produced.
        const QString escaped = TZirpelSendClass::EncodeParam(kPassword);
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
            EXPECT_FALSE(text.contains(escaped)) << text.toStdString();
            // "Geh" catches partial leaks, such as a truncated or differently escaped password.
            EXPECT_FALSE(text.contains(QStringLiteral("Geh"))) << text.toStdString();
        }
    }
    // Keeps the result in Result so TearDown checks it even when a test ignores it.
    QString Send(const QString& text = QStringLiteral("Hallo"),
                 const QString& to = QStringLiteral("0171555")) {
        Result = client.Send(settings, text, to, proxy);
        return Result;
    }

    // Members are constructed in declaration order, which is what puts the application before the
    // client.
    QCoreApplication& app = CoreApp(); // before the client: TLS needs the application
    TZirpelSettings settings;
    TProxySettings proxy;
    TZirpelSendClass client;
    QString Result;

private:
    QtMessageHandler FPreviousHandler = nullptr;
};

// Space goes to '+', letters, digits and the listed marks pass unchanged, and every other
// character becomes %XX with uppercase hex of its Windows-1252 byte, e.g. '€' is byte 0x80, so
// "%80", and 'ä' gives "%E4".
TEST(EncodeParam, EscapesAllButLettersDigitsAndHarmlessMarks) {
    const struct {
        QString In;
        QString Out;
    } cases[] = {
        {" ", "+"},
        {"azAZ09", "azAZ09"},
        {"!\"$'()*,-.@[]^_{|}~`", "!\"$'()*,-.@[]^_{|}~`"},
        {"&/:;<=>?\\", "%26%2F%3A%3B%3C%3D%3E%3F%5C"},
        {"#%+", "%23%25%2B"},
        {"\r\n\t", "%0D%0A%09"},
        {QString(QChar(0x7F)) + QChar(0x80) + QChar(0xFF), "%7F%80%FF"},
        {"äöüßÄ", "%E4%F6%FC%DF%C4"},
        {"€„‰Œ", "%80%84%89%8C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In.toStdString());
        EXPECT_EQ(TZirpelSendClass::EncodeParam(c.In), c.Out);
        // Every input in the table must also count as fully sendable.
        EXPECT_TRUE(TZirpelSendClass::UnsendableCharacters(c.In).isEmpty());
    }
}

TEST(EncodeParam, NamesWhatWindows1252CannotCarry) {
    // Ω occurs twice but is listed once, the emoji is one entry although it is two UTF-16 units,
    // and €, ü and ß are absent because Windows-1252 has them.
    EXPECT_EQ(TZirpelSendClass::UnsendableCharacters(QStringLiteral("Grüße Ω aus € Ω und 😀 und ✓")),
              (QStringList{"Ω", "😀", "✓"}));
}

// The expected target fixes the parameter order (Username, Password, SMSTo, SMSType, SMSText),
// maps SMSType 1 to "V3", and leaves ','. QueryValue then checks that each value decodes back
// exactly.
TEST_F(ZirpelSendTest, TheRequestCarriesEveryValueIntact) {
    TTestServer gateway;
    settings.Host = gateway.Host();
    settings.Username = QStringLiteral("erika+müller&co");
    settings.SMSType = 1;
    const QString text = QStringLiteral("Treffen & Essen = 12 € ?\r\n#1 um 50% + Öl, Grüße");
    const QString to = QStringLiteral("+49 171/555");
    Send(text, to);
    // The gateway's body is "OK"; the result ends lines in "\r\n".
    EXPECT_EQ(Result, QStringLiteral("OK\r\n"));
    ASSERT_EQ(gateway.Requests.size(), 1u);
    const QByteArray target = gateway.Requests[0].Target;
    EXPECT_EQ(gateway.Requests[0].Line, "GET " + target + " HTTP/1.1");
    EXPECT_EQ(target,
              "/client/sendsms.php?Username=erika%2Bm%FCller%26co"
              "&Password=Geh%26im%3D%3F%23%25%2B+%C4%80"
              "&SMSTo=%2B49+171%2F555&SMSType=V3"
              "&SMSText=Treffen+%26+Essen+%3D+12+%80+%3F%0D%0A%231+um+50%25+%2B+%D6l,+Gr%FC%DFe");
    EXPECT_EQ(QueryValue(target, "Username"), settings.Username);
    EXPECT_EQ(QueryValue(target, "Password"), kPassword);
    EXPECT_EQ(QueryValue(target, "SMSTo"), to);
    EXPECT_EQ(QueryValue(target, "SMSText"), text);
    EXPECT_EQ(gateway.Requests[0].Header("Host"), gateway.Host().toLatin1());
}

TEST_F(ZirpelSendTest, MessageTypeZeroIsV1) {
    TTestServer gateway;
    settings.Host = gateway.Host();
    settings.SMSType = 0;
    Send();
    ASSERT_EQ(gateway.Requests.size(), 1u);
    // The surrounding '&' marks make sure V1 is a whole parameter between others.
    EXPECT_TRUE(gateway.Requests[0].Target.contains("&SMSType=V1&"));
}

TEST_F(ZirpelSendTest, RefusesAHostThatIsNoPlainHost) {
    // Userinfo, a path and query, a space, and an empty host must all make an invalid URL, and
    // Send must return "ERROR " without contacting anything.
    for (const char* host : {"user@evil.example", "evil.example/x?", "a b", ""}) {
        settings.Host = QString::fromLatin1(host);
        EXPECT_FALSE(TZirpelSendClass::BuildUrl(settings, "x", "1").isValid()) << host;
        EXPECT_TRUE(Send().startsWith(QStringLiteral("ERROR "))) << host;
    }
}

// Listening false points the client at a closed port; Requests is how many requests the scripted
// gateway should see.
struct TAnswerCase {
    const char* Name;
    std::vector<TAnswer> Answers;
    bool Listening;
    QString Expected; // exact, or a prefix when it ends in "..."
    int Requests;
};

// Lets gtest print the case by its Name instead of a raw byte dump.
void PrintTo(const TAnswerCase& c, std::ostream* os) {
    *os << c.Name;
}

class ZirpelAnswers : public ZirpelSendTest, public ::testing::WithParamInterface<TAnswerCase> {};

TEST_P(ZirpelAnswers, ResultAndRepetition) {
    const TAnswerCase& c = GetParam();
    TTestServer gateway;
    gateway.Script(c.Answers);
    settings.Host = gateway.Host();
    if (!c.Listening) {
        // A port nobody listens on any more.
        TTestServer gone;
        // gone is destroyed when this block ends, so its port has no listener and the connection
        // is refused; the gateway then sees 0 requests.
        settings.Host = gone.Host();
    }
    // Keeps the Silence case short: two timeouts of 300 ms plus the retry delay.
    client.TimeoutMs = 300;
    Send();
    if (c.Expected.endsWith(QStringLiteral("...")))
        EXPECT_TRUE(Result.startsWith(c.Expected.chopped(3))) << Result.toStdString();
    else
        EXPECT_EQ(Result, c.Expected);
    EXPECT_EQ(static_cast<int>(gateway.Requests.size()), c.Requests);
    // A failure names where it went, never what it carried.
    if (c.Expected.endsWith(QStringLiteral("...")) && c.Listening)
        EXPECT_TRUE(Result.contains(QStringLiteral("/client/sendsms.php"))) << Result.toStdString();
}

// A failed attempt, whether status 500, a redirect or silence, is retried once, so no case sends
// more than two requests. A redirect counts as a failure, not a hop, and "OK\nSMS-ID: 4711" comes
// back as "OK\r\nSMS-ID: 4711\r\n".
INSTANTIATE_TEST_SUITE_P(
    Table, ZirpelAnswers,
    ::testing::Values(
        TAnswerCase{
            "Accepted", {TAnswer::Ok("OK\nSMS-ID: 4711")}, true, "OK\r\nSMS-ID: 4711\r\n", 1},
        TAnswerCase{"RefusedWithErrorText",
                    {TAnswer::Ok("ERROR\r\nErrorText: Guthaben aufgebraucht")},
                    true,
                    "ERROR\r\nErrorText: Guthaben aufgebraucht\r\n",
                    1},
        TAnswerCase{"RefusedWithoutErrorText", {TAnswer::Ok("ERROR 17")}, true, "ERROR 17\r\n", 1},
        TAnswerCase{
            "FailsOnceThenAccepted", {TAnswer::Status500(), TAnswer::Ok("OK")}, true, "OK\r\n", 2},
        TAnswerCase{
            "FailsTwice", {TAnswer::Status500(), TAnswer::Status500()}, true, "ERROR ...", 2},
        TAnswerCase{"RedirectIsNotFollowed",
                    {TAnswer{TAnswer::Reply, 302, "", "Location: http://127.0.0.1:1/x\r\n"},
                     TAnswer{TAnswer::Reply, 302, "", "Location: http://127.0.0.1:1/x\r\n"}},
                    true,
                    "ERROR ...",
                    2},
        TAnswerCase{"Silence",
                    {TAnswer::Quiet(), TAnswer::Quiet()},
                    true,
                    "ERROR Zeitüberschreitung: http://127.0.0.1:...",
                    2},
        TAnswerCase{"ConnectionRefused", {}, false, "ERROR ...", 0}),
    [](const ::testing::TestParamInfo<TAnswerCase>& info) { return std::string(info.param.Name); });

TEST_F(ZirpelSendTest, TalksHttpsToACertificateItTrusts) {
    ASSERT_TRUE(Certificates().Error.isEmpty()) << Certificates().Error.toStdString();
    TTestServer gateway(Certificates().ServerConfig(QStringLiteral("good")));
    gateway.Script({TAnswer::Ok("OK")});
    settings.Host = gateway.Host();
    settings.HTTPS = true;
    client.SslConfiguration = Certificates().ClientConfig();
    EXPECT_EQ(Send(), QStringLiteral("OK\r\n"));
    ASSERT_EQ(gateway.Requests.size(), 1u);
    EXPECT_TRUE(gateway.Requests[0].Target.startsWith("/client/sendsms.php?Username=erika&"));
}

// An unknown issuer, a name mismatch and a known certificate whose CA the client lacks must each
// fail during the handshake, so the server never records a request.
TEST_F(ZirpelSendTest, RefusesUntrustedCertificatesAndWrongNamesBeforeAnyRequest) {
    ASSERT_TRUE(Certificates().Error.isEmpty()) << Certificates().Error.toStdString();
    const struct {
        const char* Certificate;
        bool AddOurCa;
    } cases[] = {{"untrusted", true}, {"wrong-name", true}, {"good", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Certificate);
        TTestServer gateway(Certificates().ServerConfig(QString::fromLatin1(c.Certificate)));
        settings.Host = gateway.Host();
        settings.HTTPS = true;
        client.SslConfiguration =
            c.AddOurCa ? Certificates().ClientConfig() : QSslConfiguration::defaultConfiguration();
        Send();
        EXPECT_TRUE(Result.startsWith(QStringLiteral("ERROR "))) << Result.toStdString();
        EXPECT_TRUE(gateway.Requests.empty());
    }
}

// Only the proxy port is set and ProxyServer stays empty, while http_proxy names another live
// server; the request must still go straight to the gateway. The variable is restored right after
// Send.
TEST_F(ZirpelSendTest, WithoutAProxyServerGoesDirectWhateverTheEnvironmentSays) {
    TTestServer gateway;
    TTestServer environmentProxy;
    settings.Host = gateway.Host();
    proxy.ProxyPort = environmentProxy.Port();
    const QByteArray before = qgetenv("http_proxy");
    qputenv("http_proxy", ("http://" + environmentProxy.Host()).toLatin1());
    Send();
    qputenv("http_proxy", before);
    EXPECT_EQ(Result, QStringLiteral("OK\r\n"));
    EXPECT_EQ(gateway.Requests.size(), 1u);
    EXPECT_TRUE(environmentProxy.Requests.empty());
}

TEST_F(ZirpelSendTest, AProxyGetsTheRequestAndCredentialsOnlyWhenAllAreSet) {
    const struct {
        const char* Name;
        const char* User;
        const char* Password;
        bool Credentials;
    } cases[] = {{"all set", "pu", "pw", true},
                 {"no password", "pu", "", false},
                 {"no user", "", "pw", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestServer proxyServer;
        proxyServer.RequireProxyAuth = c.Credentials;
        proxy.ProxyServer = QStringLiteral("127.0.0.1");
        proxy.ProxyPort = proxyServer.Port();
        proxy.ProxyUserName = QString::fromLatin1(c.User);
        proxy.ProxyPassword = QString::fromLatin1(c.Password);
        settings.Host = QStringLiteral("gateway.test.invalid");
        Send();
        EXPECT_EQ(Result, QStringLiteral("OK\r\n"));
        ASSERT_FALSE(proxyServer.Requests.empty());
        const TRequest& last = proxyServer.Requests.back();
        EXPECT_TRUE(last.Target.startsWith(
            "http://gateway.test.invalid/client/sendsms.php?Username=erika&Password="));
        if (c.Credentials)
            EXPECT_EQ(last.Header("Proxy-Authorization"),
                      "Basic " + QByteArray("pu:pw").toBase64());
        // Every request is checked, not just the last, so no attempt may carry credentials.
        for (const TRequest& request : proxyServer.Requests)
            if (!c.Credentials)
                EXPECT_TRUE(request.Header("Proxy-Authorization").isEmpty());
    }
}

} // namespace
