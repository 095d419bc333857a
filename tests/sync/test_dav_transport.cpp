// The rules every request to an address book server keeps: where it may go, where the login
// may go, which certificate is taken, and how long and how large an answer may be. Checked
// against a server that misbehaves on purpose and against Radicale over https.

#include "support/DavServers.h"
#include "sync/DavTransport.h"

#include <gtest/gtest.h>

using namespace vindera;

namespace {

const QByteArray kPropfind =
    "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><resourcetype/></prop></propfind>";
const QByteArray kEmptyMultistatus =
    "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"></multistatus>";

TDavServer Login(const QUrl& url, const QByteArray& pin = QByteArray()) {
    return {url, QStringLiteral("erika"), QStringLiteral("Passwort-Erika"), pin};
}

TDavResponse Propfind(TDavTransport& transport, const QUrl& url) {
    return transport.Send({"PROPFIND", url, kPropfind, {{"Depth", "0"}}});
}

QList<QJsonObject> OnServer(const TFakeDav& fake, const char* server) {
    QList<QJsonObject> seen;
    for (const QJsonObject& entry : fake.Log())
        if (entry.value(QLatin1String("server")).toString() == QLatin1String(server))
            seen.append(entry);
    return seen;
}

TEST(DavTransport, SendsPlainHttpOnlyToThisMachine) {
    struct Case {
        const char* Url;
        bool Allowed;
    };
    const Case cases[] = {
        {"https://dav.example.org/erika/", true},
        {"HTTPS://dav.example.org:8443/", true},
        {"http://127.0.0.1:5232/", true},
        {"http://127.8.9.1/", true},
        {"http://[::1]:5232/erika/", true},
        {"http://localhost/", true},
        {"http://LocalHost:8080/", true},
        {"http://dav.example.org/", false},
        {"http://10.0.0.1/", false},
        {"http://127.0.0.1.example.org/", false},
        {"http://localhost.example.org/", false},
        {"ftp://127.0.0.1/", false},
        {"dav.example.org/erika/", false},
        {"https:///erika/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDavTransport::AddressProblem(QUrl(QLatin1String(c.Url))).isEmpty(), c.Allowed)
            << c.Url;
}

TEST(DavTransport, RefusesAPasswordInTheAddressWithoutShowingIt) {
    const QString problem = TDavTransport::AddressProblem(
        QUrl(QStringLiteral("https://erika:Geheim99@dav.example.org/")));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_FALSE(problem.contains(QLatin1String("Geheim99"))) << problem.toStdString();
}

TEST(DavTransport, AnAddressItRefusesGetsNoRequestAtAll) {
    CoreApp();
    TDavTransport plain(Login(QUrl(QStringLiteral("http://192.0.2.1/erika/"))));
    TDavResponse refused = Propfind(plain, QUrl(QStringLiteral("http://192.0.2.1/erika/")));
    EXPECT_EQ(refused.Failure, TDavFailure::Refused);
    EXPECT_TRUE(refused.Message.contains(QLatin1String("https://")))
        << refused.Message.toStdString();

    // Nothing goes to an origin other than the server's, not even without the login.
    TDavTransport elsewhere(Login(QUrl(QStringLiteral("https://dav.example.org/"))));
    refused = Propfind(elsewhere, QUrl(QStringLiteral("https://other.example.org/erika/")));
    EXPECT_EQ(refused.Failure, TDavFailure::Refused);
    EXPECT_EQ(plain.RequestCount() + elsewhere.RequestCount(), 0);
}

TEST(DavTransport, ComparesOriginsWithDefaultPorts) {
    const auto same = [](const char* a, const char* b) {
        return TDavTransport::SameOrigin(QUrl(QLatin1String(a)), QUrl(QLatin1String(b)));
    };
    EXPECT_TRUE(same("https://dav.example.org/a/", "https://DAV.example.org:443/b/c.vcf"));
    EXPECT_TRUE(same("http://127.0.0.1:80/", "http://127.0.0.1/x"));
    EXPECT_FALSE(same("https://dav.example.org/", "http://dav.example.org/"));
    EXPECT_FALSE(same("https://dav.example.org/", "https://dav.example.org:8443/"));
    EXPECT_FALSE(same("https://dav.example.org/", "https://example.org/"));
    EXPECT_FALSE(same("http://127.0.0.1:5232/", "http://127.0.0.2:5232/"));
}

TEST(DavTransport, ReadsFingerprintsAsUsersCopyThem) {
    const QByteArray digest =
        QByteArray::fromHex("0eae665c595336a3e0012e7da1a1c2a3060ac2bb54b871125fd667d30b898c75");
    EXPECT_EQ(TDavTransport::ParseFingerprint(QStringLiteral(
                  "0eae665c595336a3e0012e7da1a1c2a3060ac2bb54b871125fd667d30b898c75")),
              digest);
    EXPECT_EQ(TDavTransport::ParseFingerprint(QStringLiteral(
                  "0E:AE:66:5C:59:53:36:A3:E0:01:2E:7D:A1:A1:C2:A3:06:0A:C2:BB:54:B8:71:12:5F:"
                  "D6:67:D3:0B:89:8C:75")),
              digest);
    EXPECT_EQ(TDavTransport::FingerprintText(digest),
              "0eae665c595336a3e0012e7da1a1c2a3060ac2bb54b871125fd667d30b898c75");
    for (const char* bad :
         {"", "0eae66", "zz:ae:665c595336a3e0012e7da1a1c2a3060ac2bb54b871125fd667d30b898c75",
          "0eae665c595336a3e0012e7da1a1c2a3060ac2bb54b871125fd667d30b898c7500"})
        EXPECT_TRUE(TDavTransport::ParseFingerprint(QLatin1String(bad)).isEmpty()) << bad;
}

class DavTransportFake : public ::testing::Test {
protected:
    void SetUp() override { CoreApp(); }
};

TEST_F(DavTransportFake, ARedirectToAnotherHostIsNotFollowedAndTheLoginStaysHome) {
    TFakeDav fake;
    for (const char* status : {"301", "302", "307", "308"}) {
        fake.SetRules(QByteArray("[{\"action\": {\"redirect\": \"OTHER/erika/\", \"status\": ") +
                      status + "}}]");
        TDavTransport transport(Login(fake.Main()));
        const TDavResponse response = Propfind(transport, fake.Main());
        EXPECT_EQ(response.Failure, TDavFailure::Redirect) << status;
        EXPECT_TRUE(response.Message.contains(QStringLiteral("nicht gefolgt"))) << status;
        EXPECT_EQ(transport.RequestCount(), 1) << status;
    }
    EXPECT_TRUE(OnServer(fake, "other").isEmpty()) << "the other host was asked";
    for (const QJsonObject& request : OnServer(fake, "main"))
        EXPECT_TRUE(request.value(QLatin1String("authorization")).toBool());
}

TEST_F(DavTransportFake, ARedirectWithinTheServerKeepsMethodAndBody) {
    TFakeDav fake;
    fake.SetRules(
        "[{\"path\": \"^/old/$\", \"action\": {\"redirect\": \"/new/\", \"status\": 301}},"
        " {\"method\": \"PROPFIND\", \"path\": \"^/new/$\", \"action\": {\"status\": 207,"
        " \"body\": \"<multistatus xmlns='DAV:'/>\"}}]");
    TDavTransport transport(Login(fake.Main()));
    const TDavResponse response = Propfind(transport, fake.Main().resolved(QUrl("/old/")));
    ASSERT_TRUE(response.Ok()) << response.Message.toStdString();
    EXPECT_EQ(response.Status, 207);
    EXPECT_EQ(response.Url.path(), "/new/");
    const QList<QJsonObject> seen = OnServer(fake, "main");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].value(QLatin1String("method")).toString(), "PROPFIND");
    EXPECT_EQ(transport.RequestCount(), 2);
}

TEST_F(DavTransportFake, GivesUpOnRedirectsWithoutEnd) {
    TFakeDav fake;
    fake.SetRules("[{\"action\": {\"redirect\": \"/loop/\", \"status\": 307}}]");
    TDavTransport transport(Login(fake.Main()));
    const TDavResponse response = Propfind(transport, fake.Main());
    EXPECT_EQ(response.Failure, TDavFailure::Redirect);
    EXPECT_EQ(transport.RequestCount(), 6); // the request and five redirects
}

TEST_F(DavTransportFake, NeverFollowsHttpsDownToHttp) {
    TFakeDav fake(QUrl(), true);
    TDavTransport transport(Login(fake.Main(), DavServers().TlsSha256));
    QUrl plain = fake.Main();
    plain.setScheme(QStringLiteral("http"));
    fake.SetRules("[{\"action\": {\"redirect\": \"" + plain.toString().toUtf8() +
                  "erika/\", \"status\": 301}}]");
    const TDavResponse response = Propfind(transport, fake.Main());
    EXPECT_EQ(response.Failure, TDavFailure::Redirect) << response.Message.toStdString();
    EXPECT_EQ(transport.RequestCount(), 1);
}

TEST_F(DavTransportFake, StopsWaitingForASilentServer) {
    TFakeDav fake;
    fake.SetRules("[{\"action\": {\"silent\": true}}]");
    TDavTransport transport(Login(fake.Main()));
    transport.SetTimeoutMs(500);
    const TDavResponse response = Propfind(transport, fake.Main());
    EXPECT_EQ(response.Failure, TDavFailure::Timeout);
    EXPECT_TRUE(response.Message.contains(QStringLiteral("antwortet nicht")));
}

TEST_F(DavTransportFake, RefusesAnAnswerAboveTheLimit) {
    TFakeDav fake;
    fake.SetRules("[{\"action\": {\"status\": 207, \"body\": \"" + QByteArray(5000, 'x') + "\"}}]");
    TDavTransport transport(Login(fake.Main()));
    transport.SetMaxAnswerBytes(4999);
    EXPECT_EQ(Propfind(transport, fake.Main()).Failure, TDavFailure::TooLarge);
    transport.SetMaxAnswerBytes(5000);
    const TDavResponse whole = Propfind(transport, fake.Main());
    EXPECT_TRUE(whole.Ok());
    EXPECT_EQ(whole.Body.size(), 5000);
}

TEST_F(DavTransportFake, AnAnswerCutOffIsNoAnswer) {
    TFakeDav fake(DavServers().Radicale);
    fake.SetRules("[{\"action\": {\"cut\": true}}]");
    TDavTransport transport(
        {fake.Main(), QStringLiteral("erika"), DavServers().Passwords.value("erika"), {}});
    const TDavResponse response = Propfind(transport, fake.Main().resolved(QUrl("/erika/")));
    EXPECT_EQ(response.Failure, TDavFailure::Network) << response.Status;
    EXPECT_TRUE(response.Body.isEmpty());
}

TEST_F(DavTransportFake, AStatusOfFailureIsAnAnswerForTheCallerToJudge) {
    TFakeDav fake;
    fake.SetRules("[{\"action\": {\"status\": 401, \"body\": \"no\"}}]");
    TDavTransport transport(Login(fake.Main()));
    const TDavResponse response = Propfind(transport, fake.Main());
    EXPECT_TRUE(response.Ok());
    EXPECT_EQ(response.Status, 401);
    // Without a user no login is sent at all.
    TDavTransport anonymous({fake.Main(), {}, {}, {}});
    Propfind(anonymous, fake.Main());
    const QList<QJsonObject> seen = OnServer(fake, "main");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].value(QLatin1String("authorization")).toBool());
    EXPECT_FALSE(seen[1].value(QLatin1String("authorization")).toBool());
}

// A server that takes Digest logins only: the Basic login of the first request is refused
// with a challenge, which is answered once; the requests after it carry Digest straight away.
TEST_F(DavTransportFake, AnswersADigestChallengeOnce) {
    const QString password = DavServers().Passwords.value("erika");
    struct Case {
        const char* Algorithm;
        int Nonces; // a new nonce after this many requests; 0: never
    };
    for (const Case c : {Case{"MD5", 0}, Case{"SHA-256", 0}, Case{"MD5", 3}}) {
        SCOPED_TRACE(c.Algorithm);
        TFakeDav fake(DavServers().Radicale);
        fake.SetRules(QStringLiteral(R"([{"action": {"digest": {"user": "erika", "password": "%1",
                          "algorithm": "%2", "nonces": %3}}}])")
                          .arg(password, QLatin1String(c.Algorithm))
                          .arg(c.Nonces)
                          .toUtf8());
        TDavTransport transport({fake.Main(), QStringLiteral("erika"), password, {}});
        const QUrl home = fake.Main().resolved(QUrl(QStringLiteral("/erika/")));
        for (int i = 0; i < 4; ++i) {
            const TDavResponse response = Propfind(transport, home);
            ASSERT_TRUE(response.Ok()) << response.Message.toStdString();
            EXPECT_EQ(response.Status, 207) << i;
        }
        QStringList schemes;
        for (const QJsonObject& entry : fake.Log())
            if (entry.contains(QLatin1String("scheme")))
                schemes << entry.value("scheme").toString();
        EXPECT_EQ(schemes.count(QStringLiteral("basic")), 1) << schemes.join(' ').toStdString();
        EXPECT_EQ(transport.RequestCount(), schemes.size()) << "the challenge and its answer count";
        if (c.Nonces == 0) {
            EXPECT_EQ(schemes, QStringList({"basic", "digest", "digest", "digest", "digest"}));
        }
    }

    // A wrong password: one answer to the challenge, then the refusal stands.
    TFakeDav fake(DavServers().Radicale);
    fake.SetRules(QStringLiteral(R"([{"action": {"digest": {"user": "erika", "password": "%1"}}}])")
                      .arg(password)
                      .toUtf8());
    TDavTransport wrong({fake.Main(), QStringLiteral("erika"), QStringLiteral("falsch"), {}});
    const TDavResponse refused = Propfind(wrong, fake.Main());
    EXPECT_EQ(refused.Status, 401);
    EXPECT_EQ(wrong.RequestCount(), 2);
}

TEST(DavTransportTls, TakesAnUntrustedCertificateOnlyWithItsConfirmedFingerprint) {
    CoreApp();
    const TDavServers& servers = DavServers();
    const QUrl url = servers.RadicaleTls.resolved(QUrl("/erika/"));
    const QString password = servers.Passwords.value("erika");

    TDavTransport unpinned({url, QStringLiteral("erika"), password, {}});
    const TDavResponse refused = Propfind(unpinned, url);
    EXPECT_EQ(refused.Failure, TDavFailure::Certificate);
    EXPECT_EQ(refused.CertificateSha256, servers.TlsSha256);
    EXPECT_TRUE(refused.Message.contains(TDavTransport::FingerprintText(servers.TlsSha256)));
    EXPECT_FALSE(refused.Message.contains(password));

    TDavTransport other({url, QStringLiteral("erika"), password, QByteArray(32, '\x5a')});
    EXPECT_EQ(Propfind(other, url).Failure, TDavFailure::Certificate);

    TDavTransport pinned({url, QStringLiteral("erika"), password, servers.TlsSha256});
    const TDavResponse taken = Propfind(pinned, url);
    ASSERT_TRUE(taken.Ok()) << taken.Message.toStdString();
    EXPECT_EQ(taken.Status, 207);
}

} // namespace
