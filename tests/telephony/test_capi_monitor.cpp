// The incoming-call monitor against a stand-in CAPI library built by the tests.

#include "support/CoreApp.h"
#include "support/FakeCapi.h"
#include "support/MessageScript.h"
#include "support/QtPrint.h"
#include "telephony/CAPIMonitor.h"
#include "telephony/CapiDriver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace vindera;

namespace {

// The reason bytes 90 34 come after the PLCI, which is copied in host byte order. The test further
// down expects them to read back as reason 0x3490.
QByteArray DisconnectInd(int messageNumber, quint32 plci = 0x00010101) {
    QByteArray message = Header(0x04, 0x82, messageNumber);
    message += QByteArray::fromRawData(reinterpret_cast<const char*>(&plci), 4);
    message += QByteArray("\x90\x34", 2);
    return WithLength(message);
}

// parameterBytes counts the four PLCI bytes, and each added byte holds its own offset. With 10,
// the PLCI is followed by 04 to 09, so a test can see where a field was read from. With 300, the
// values wrap at 256 through the char cast.
QByteArray InfoInd(int messageNumber, int parameterBytes, quint32 plci = 0x00010101) {
    QByteArray message = Header(0x08, 0x82, messageNumber);
    message += QByteArray::fromRawData(reinterpret_cast<const char*>(&plci), 4);
    for (int i = 4; i < parameterBytes; ++i)
        message += static_cast<char>(i);
    return WithLength(message);
}

using TRing = std::pair<QString, QString>;

class CapiMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoreApp();
        ASSERT_TRUE(Fake().Ok()) << "the stand-in library did not load: "
                                 << Fake().Library.errorString().toStdString();
        Fake().Reset();
        Bind(FAKE_CAPI_LIBRARY);
    }
    void TearDown() override {
        Monitor.reset();
        UnloadCAPIDriver();
        qunsetenv(CapiLibraryVariable);
    }
    static bool Bind(const char* path) {
        qputenv(CapiLibraryVariable, path);
        return LoadCAPIDriver();
    }
    // Each call replaces the previous monitor. "Unbekannt" is the caller text the indication table
    // expects. OnUiThread turns false for good as soon as any ring arrives on a thread other than
    // the application's.
    TCAPIMonitor& Make() {
        Monitor = std::make_unique<TCAPIMonitor>(TMessageScript::Forwarder());
        Monitor->SetUnknownText(QStringLiteral("Unbekannt"));
        QObject::connect(Monitor.get(), &TCAPIMonitor::OnRing,
                         [this](const QString& caller, const QString& receiver) {
                             Rings.push_back({caller, receiver});
                             OnUiThread = OnUiThread && QThread::currentThread() ==
                                                            QCoreApplication::instance()->thread();
                         });
        return *Monitor;
    }
    // Switched on, its LISTEN_REQ confirmed and the confirmation fetched.
    TCAPIMonitor& MakeActive() {
        TCAPIMonitor& monitor = Make();
        monitor.SetActive(true);
        EXPECT_TRUE(monitor.Active());
        EXPECT_TRUE(Drained());
        return monitor;
    }
    // The puts after the LISTEN_REQ that switched listening on.
    std::vector<QByteArray> Responses() const {
        std::vector<QByteArray> puts = Fake().Puts();
        if (!puts.empty())
            puts.erase(puts.begin());
        return puts;
    }

    TMessageScript Messages;
    std::unique_ptr<TCAPIMonitor> Monitor;
    std::vector<TRing> Rings;
    bool OnUiThread = true;
};

TEST_F(CapiMonitorTest, BindsOnlyALibraryWithAllSevenEntryPoints) {
    EXPECT_TRUE(CAPIAvailable());
    EXPECT_NE(CAPIDriver().WaitForMessage, nullptr);

    EXPECT_FALSE(Bind(FAKE_CAPI_INCOMPLETE_LIBRARY));
    EXPECT_FALSE(CAPIAvailable());
    EXPECT_EQ(CAPIDriver().Register, nullptr);

    EXPECT_FALSE(Bind("/nonexistent/libcapi20.so.3"));
    EXPECT_FALSE(CAPIAvailable());

    // Without a library there is no monitor to speak of: no box, never on.
    TCAPIMonitor& monitor = Make();
    EXPECT_FALSE(monitor.Installed());
    monitor.SetActive(true);
    EXPECT_FALSE(monitor.Active());
    EXPECT_EQ(Messages.Count(), 0);
    EXPECT_TRUE(Fake().Calls().isEmpty());
}

TEST_F(CapiMonitorTest, ReadsTheLowBytesOfTheVersion) {
    // Values above one byte show that only the low byte is kept: 0x102 gives 2, 0x200 gives 0 and
    // 0xFF03 gives 3. Construction alone calls isinstalled and get_version for controller 0 and
    // nothing else.
    Fake().SetVersion(1, 0x102, 0x200, 0xFF03, 7);
    TCAPIMonitor& monitor = Make();
    EXPECT_TRUE(monitor.Installed());
    EXPECT_EQ(monitor.Version().CapiMajor, 2);
    EXPECT_EQ(monitor.Version().CapiMinor, 0);
    EXPECT_EQ(monitor.Version().ManufacturerMajor, 3);
    EXPECT_EQ(monitor.Version().ManufacturerMinor, 7);
    EXPECT_EQ(Fake().Calls(), (QStringList{"isinstalled", "get_version 0"}));

    // When get_version fails, the driver still counts as installed and every version field is 0.
    Fake().SetVersion(0, 9, 9, 9, 9);
    TCAPIMonitor failed(TMessageScript::Forwarder());
    EXPECT_TRUE(failed.Installed());
    EXPECT_EQ(failed.Version().CapiMajor, 0);
    EXPECT_EQ(failed.Version().ManufacturerMinor, 0);
}

// A driver that is not installed gives exactly one error box with an OK button. The monitor then
// never goes further than isinstalled, even when switched on.
TEST_F(CapiMonitorTest, ADriverThatIsNotInstalledIsReportedOnceAndStaysOff) {
    Fake().SetInstalled(0x1009);
    Messages.AnswerOK();
    TCAPIMonitor& monitor = Make();
    ASSERT_EQ(Messages.Count(), 1);
    EXPECT_EQ(Messages.Last().Text, QStringLiteral("CAPI 2.0 Unterstützung nicht installiert!"));
    EXPECT_EQ(Messages.Last().Caption, QStringLiteral("Fehler beim Anmelden bei CAPI2032.dll!"));
    EXPECT_EQ(Messages.Last().Kind, mkError);
    EXPECT_EQ(Messages.Last().Buttons, mbtOK);
    EXPECT_FALSE(monitor.Installed());
    monitor.SetActive(true);
    EXPECT_FALSE(monitor.Active());
    EXPECT_EQ(Fake().Calls(), QStringList{"isinstalled"});
}

// Switching on twice registers once and puts one LISTEN_REQ, whose bytes 12 to 15 are non-zero.
// Switching off twice puts one more LISTEN_REQ with those bytes zero and releases once, as the
// last call, with no thread inside a wait.
TEST_F(CapiMonitorTest, SwitchingOnRegistersAndListensOnce) {
    TCAPIMonitor& monitor = Make();
    monitor.SetActive(true);
    monitor.SetActive(true);
    EXPECT_TRUE(monitor.Active());
    EXPECT_TRUE(monitor.HasMessageThread());
    EXPECT_EQ(monitor.AppId(), 1u);
    // The message thread starts after the LISTEN_REQ and may already be waiting.
    const QStringList switchedOn = Fake().Calls();
    EXPECT_EQ(switchedOn.mid(0, 4),
              (QStringList{"isinstalled", "get_version 0", "register 2 7 2048", "put 1 05/80"}));
    for (const QString& later : switchedOn.mid(4))
        EXPECT_TRUE(later.startsWith(QStringLiteral("wait 1"))) << later.toStdString();
    ASSERT_EQ(Fake().Puts().size(), 1u);
    EXPECT_EQ(Fake().Puts()[0], Hex("1c00010005800100"
                                    "01000000"
                                    "ff030000"
                                    "01000000"
                                    "00000000"
                                    "00000000"));

    ASSERT_TRUE(Drained()); // the LISTEN_CONF is fetched and dropped without an answer
    EXPECT_EQ(Fake().Puts().size(), 1u);

    monitor.SetActive(false);
    monitor.SetActive(false);
    EXPECT_FALSE(monitor.Active());
    EXPECT_FALSE(monitor.HasMessageThread());
    EXPECT_EQ(monitor.AppId(), 0u);
    const QStringList calls = Fake().Calls();
    // The LISTEN_REQ that stops may wake the thread; the registration goes last.
    EXPECT_EQ(calls.last(), QStringLiteral("release 1"));
    EXPECT_EQ(calls.count(QStringLiteral("put 1 05/80")), 2);
    EXPECT_EQ(calls.count(QStringLiteral("release 1")), 1);
    ASSERT_EQ(Fake().Puts().size(), 2u);
    EXPECT_EQ(Fake().Puts()[1], Hex("1c00010005800100"
                                    "01000000"
                                    "00000000"
                                    "00000000"
                                    "00000000"
                                    "00000000"));
    EXPECT_FALSE(Fake().ReleasedWhileWaiting());

    // On again: a fresh registration and a fresh thread.
    monitor.SetActive(true);
    EXPECT_TRUE(monitor.Active());
    EXPECT_EQ(monitor.AppId(), 2u);
}

TEST_F(CapiMonitorTest, WaitsInFreshSlicesOfAQuarterSecond) {
    MakeActive();
    // Waiting for three waits means at least two of them came after a time-out had already been
    // zeroed. A reused time-out would then show up as a smallest value of 0.
    ASSERT_TRUE(WaitUntil([] {
        long smallest = 0, largest = 0;
        int count = 0;
        Fake().Timeouts(&smallest, &largest, &count);
        return count >= 3;
    }));
    long smallest = 0, largest = 0;
    int count = 0;
    Fake().Timeouts(&smallest, &largest, &count);
    // The stand-in zeroes the time-out it is given, as select() may: reusing it would spin.
    EXPECT_EQ(smallest, 250000);
    EXPECT_EQ(largest, 250000);
}

TEST_F(CapiMonitorTest, ARefusedRegistrationLeavesItOff) {
    Fake().SetRegister(0x1001, 1);
    TCAPIMonitor& monitor = Make();
    monitor.SetActive(true);
    EXPECT_FALSE(monitor.Active());
    EXPECT_FALSE(monitor.HasMessageThread());
    EXPECT_EQ(monitor.AppId(), 0u);
    EXPECT_EQ(Fake().Puts().size(), 0u);

    Fake().SetRegister(0, 5);
    monitor.SetActive(true);
    EXPECT_TRUE(monitor.Active());
    EXPECT_EQ(monitor.AppId(), 5u);
}

TEST_F(CapiMonitorTest, ARefusedListenRequestReleasesItsRegistrationAtOnce) {
    // The LISTEN_REQ that switches on is refused with 0x2002 and is not confirmed. The monitor
    // releases right after that put, without starting a thread or waiting.
    Fake().SetListen(0x2002, 0, 1);
    TCAPIMonitor& monitor = Make();
    monitor.SetActive(true);
    EXPECT_FALSE(monitor.Active());
    EXPECT_FALSE(monitor.HasMessageThread());
    EXPECT_EQ(monitor.AppId(), 0u);
    const QStringList calls = Fake().Calls();
    EXPECT_EQ(calls.mid(2), (QStringList{"register 2 7 2048", "put 1 05/80", "release 1"}));
}

TEST_F(CapiMonitorTest, AFailedWaitSwitchesItselfOff) {
    TCAPIMonitor& monitor = MakeActive();
    Fake().FailWait(0x1101);
    ASSERT_TRUE(WaitUntil([&] { return !monitor.Active(); }));
    EXPECT_FALSE(monitor.HasMessageThread());
    EXPECT_EQ(monitor.AppId(), 0u);
    EXPECT_TRUE(Fake().Calls().contains(QStringLiteral("release 1")));
    EXPECT_FALSE(Fake().ReleasedWhileWaiting());
    EXPECT_TRUE(Rings.empty());
}

TEST_F(CapiMonitorTest, StopsWithoutTheDriversConfirmation) {
    // SetActive(false) has to return even though no LISTEN_CONF will ever arrive, with its thread
    // gone and no wait left open.
    Fake().SetListen(0, 1, 0); // the LISTEN_REQ that stops is never confirmed
    TCAPIMonitor& monitor = MakeActive();
    monitor.SetActive(false);
    EXPECT_FALSE(monitor.Active());
    EXPECT_FALSE(monitor.HasMessageThread());
    EXPECT_EQ(Fake().Waiting(), 0);
    EXPECT_FALSE(Fake().ReleasedWhileWaiting());
}

TEST_F(CapiMonitorTest, DestroyingAnActiveMonitorSwitchesItOff) {
    // Destruction alone switches off: no thread stays inside a wait, and release is the last call.
    MakeActive();
    Monitor.reset();
    EXPECT_EQ(Fake().Waiting(), 0);
    EXPECT_EQ(Fake().Calls().last(), QStringLiteral("release 1"));
    EXPECT_FALSE(Fake().ReleasedWhileWaiting());
}

TEST_F(CapiMonitorTest, AHandOffQueuedBeforeSwitchingOffDoesNothing) {
    TCAPIMonitor& monitor = MakeActive();
    Fake().Send(ConnectInd(1, Called("4711"), Calling("221123456")));
    // The thread has taken the signal and waits for the user-interface thread, which has
    // not run the hand-off yet.
    ASSERT_TRUE(WaitUntil([] { return Fake().Waiting() == 0; }));
    monitor.SetActive(false);
    const int callsAtStop = Fake().Calls().size();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Rings.empty());
    EXPECT_EQ(Fake().Calls().size(), callsAtStop);
    EXPECT_FALSE(Fake().ReleasedWhileWaiting());
}

// ---------------------------------------------------------------------------
// What the monitor reports and answers, one sequence of indications per row.

struct TIndicationCase {
    // Name becomes the test's name. Rings holds the expected (caller, receiver) pairs in order,
    // and Msn is passed to SetMsn before switching on.
    const char* Name;
    std::vector<QByteArray> Indications;
    std::vector<TRing> Rings;
    QStringList Msn = {};
    // Expected answers by command, in order; CONNECT_RESP 0x02, INFO_RESP 0x08, DISCONNECT 0x04.
    std::vector<int> Answers = {};
};

// Returns `count` characters: `first`, then '0' + i % 10 for each later position i. For example,
// Digits(5, '9') is "91234".
QByteArray Digits(int count, char first = '1') {
    QByteArray digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>(i == 0 ? first : '0' + (i % 10));
    return digits;
}

const std::vector<TIndicationCase>& IndicationCases() {
    // Table rules: the caller always gets a leading "0", and the receiver gets one unless it
    // already starts with 0. A calling structure of two bytes or fewer gives "Unbekannt". The same
    // caller rings once until a disconnect. An MSN-filtered call still answers with CONNECT_RESP.
    // Rows with cut-short lengths must neither read past the message nor produce an answer for a
    // message too short to parse.
    static const std::vector<TIndicationCase> cases = {
        {"SevenAndNineDigits",
         {ConnectInd(1, Called("4711223"), Calling("221987654"))},
         {{"0221987654", "04711223"}},
         {},
         {0x02}},
        {"CalledWithZeroGetsNoSecondZero",
         {ConnectInd(1, Called("0471"), Calling("0221987"))},
         {{"00221987", "0471"}},
         {},
         {0x02}},
        {"CallingStructureOfLengthZero",
         {ConnectInd(1, Called("4711"), QByteArray(1, '\0'))},
         {{"Unbekannt", "04711"}},
         {},
         {0x02}},
        {"CallingStructureOfLengthOne",
         {ConnectInd(1, Called("4711"), QByteArray("\x01\x21", 2))},
         {{"Unbekannt", "04711"}},
         {},
         {0x02}},
        {"CallingStructureOfLengthTwo",
         {ConnectInd(1, Called("4711"), QByteArray("\x02\x21\x81", 3))},
         {{"Unbekannt", "04711"}},
         {},
         {0x02}},
        {"NoCalledNumber",
         {ConnectInd(1, QByteArray(1, '\0'), Calling("221987654"))},
         {{"0221987654", ""}},
         {},
         {0x02}},
        {"CallingNumberCutToForty",
         {ConnectInd(1, Called("4711"), Calling(Digits(45, '9')))},
         {{"0" + QString::fromLatin1(Digits(40, '9')), "04711"}},
         {},
         {0x02}},
        {"BlanksTrimmedAfterThePrefix",
         {ConnectInd(1, Called(" 4711 "), Calling(" 221 "))},
         {{"0 221", "0 4711"}},
         {},
         {0x02}},
        {"SameCallerTwiceReportsOnce",
         {ConnectInd(1, Called("4711"), Calling("221987")),
          ConnectInd(2, Called("4711"), Calling("221987"))},
         {{"0221987", "04711"}},
         {},
         {0x02, 0x02}},
        {"SameCallerAgainAfterDisconnect",
         {ConnectInd(1, Called("4711"), Calling("221987")), DisconnectInd(2),
          ConnectInd(3, Called("4711"), Calling("221987"))},
         {{"0221987", "04711"}, {"0221987", "04711"}},
         {},
         {0x02, 0x04, 0x02}},
        {"TwoUnknownCallersReportOnce",
         {ConnectInd(1, Called("4711"), QByteArray(1, '\0')),
          ConnectInd(2, Called("4711"), QByteArray(1, '\0'))},
         {{"Unbekannt", "04711"}},
         {},
         {0x02, 0x02}},
        {"MsnByValue",
         {ConnectInd(1, Called("4711"), Calling("221987")), DisconnectInd(2),
          ConnectInd(3, Called("4712"), Calling("221987"))},
         {{"0221987", "04711"}},
         {"4711"},
         {0x02, 0x04, 0x02}},
        {"MsnFilteredCallStillSetsTheLastNumber",
         {ConnectInd(1, Called("4712"), Calling("221987")),
          ConnectInd(2, Called("4711"), Calling("221987"))},
         {},
         {"4711"},
         {0x02, 0x02}},
        {"MsnExactEntry",
         {ConnectInd(1, Called("04711"), Calling("221987"))},
         {{"0221987", "04711"}},
         {"04711"},
         {0x02}},
        {"MsnEmptyCalledNumber",
         {ConnectInd(1, QByteArray(1, '\0'), Calling("221987"))},
         {},
         {"0"},
         {0x02}},
        {"MsnBeyondInt32",
         {ConnectInd(1, Called("4294967296"), Calling("221987"))},
         {},
         {"4294967296", "0"},
         {0x02}},
        {"InfoAndDisconnectAlwaysAnswered",
         {InfoInd(1, 10), DisconnectInd(2)},
         {},
         {},
         {0x08, 0x04}},
        {"OtherMessagesDropped",
         {WithLength(Header(0x05, 0x81, 1) + Hex("010000000000")),
          WithLength(Header(0x86, 0x82, 1) + Hex("01000000"))},
         {},
         {},
         {}},
        // Hostile lengths: nothing is read past the message's end.
        {"ShorterThanAHeader", {Hex("0600010002820100")}, {}, {}, {}},
        {"ConnectIndWithoutItsFixedFields",
         {WithLength(Header(0x02, 0x82, 1) + Hex("010101000100"))},
         {},
         {},
         {}},
        {"CalledStructurePastTheEnd",
         {WithLength(Header(0x02, 0x82, 1) + Hex("01010100"
                                                 "0100"
                                                 "20813437"))},
         {{"Unbekannt", ""}},
         {},
         {0x02}},
        {"CallingStructurePastTheEnd",
         {WithLength(Header(0x02, 0x82, 1) + Hex("01010100"
                                                 "0100"
                                                 "0381"
                                                 "3437"
                                                 "20218132"))},
         {{"Unbekannt", "047"}},
         {},
         {0x02}},
        {"InfoIndWithoutItsPlci", {WithLength(Header(0x08, 0x82, 1) + Hex("0101"))}, {}, {}, {}},
        {"DisconnectIndWithoutItsPlci",
         {WithLength(Header(0x04, 0x82, 1) + Hex("01"))},
         {},
         {},
         {}},
    };
    return cases;
}

class CapiIndications : public CapiMonitorTest,
                        public ::testing::WithParamInterface<TIndicationCase> {};

// Indications are sent one at a time and drained in between, so the answers come back in the order
// of the row. Every answer has subcommand 0x83 and is 36 bytes long for CONNECT_RESP and 12 bytes
// otherwise, and the monitor must still be active after every row, the cut-short ones included.
TEST_P(CapiIndications, ReportsAndAnswers) {
    const TIndicationCase& c = GetParam();
    TCAPIMonitor& monitor = Make();
    monitor.SetMsn(c.Msn);
    monitor.SetActive(true);
    ASSERT_TRUE(Drained());
    for (const QByteArray& indication : c.Indications) {
        Fake().Send(indication);
        ASSERT_TRUE(Drained());
    }
    EXPECT_EQ(Rings, c.Rings);
    EXPECT_TRUE(OnUiThread);

    const std::vector<QByteArray> answers = Responses();
    ASSERT_EQ(answers.size(), c.Answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const QByteArray& answer = answers[i];
        // Checked before bytes 4 and 5 are read, so a short answer fails the test instead of
        // reading past its end.
        ASSERT_GE(answer.size(), 12);
        EXPECT_EQ(static_cast<unsigned char>(answer[4]), c.Answers[i]) << "answer " << i;
        EXPECT_EQ(static_cast<unsigned char>(answer[5]), 0x83) << "answer " << i;
        EXPECT_EQ(answer.size(), c.Answers[i] == 0x02 ? 36 : 12) << "answer " << i;
    }
    EXPECT_TRUE(monitor.Active());
}

INSTANTIATE_TEST_SUITE_P(Table, CapiIndications, ::testing::ValuesIn(IndicationCases()),
                         [](const ::testing::TestParamInfo<TIndicationCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(CapiMonitorTest, AnswersByteForByte) {
    MakeActive();
    // Message number and PLCI have distinct bytes, so the answers show their byte order: 0x1234
    // comes back as 34 12 and 0x04030201 as 01 02 03 04.
    Fake().Send(ConnectInd(0x1234, Called("4711223"), Calling("221987654"), 0x04030201));
    ASSERT_TRUE(Drained());
    Fake().Send(InfoInd(0x0102, 300, 0x0A0B0C0D));
    ASSERT_TRUE(Drained());
    Fake().Send(DisconnectInd(0x0203, 0x04030201));
    ASSERT_TRUE(Drained());

    const std::vector<QByteArray> answers = Responses();
    ASSERT_EQ(answers.size(), 3u);
    // CONNECT_RESP: ignore the call; five empty structures and padding.
    EXPECT_EQ(answers[0], Hex("2400010002833412"
                              "01020304"
                              "0100"
                              "00000000000000000000000000000000000000000000"));
    EXPECT_EQ(answers[1], Hex("0c00010008830201"
                              "0d0c0b0a"));
    EXPECT_EQ(answers[2], Hex("0c00010004830302"
                              "01020304"));

    // What is kept: at most 108 bytes of the 300-byte INFO_IND's parameters.
    const TInfoInd& info = Monitor->InfoInd();
    EXPECT_EQ(info.PLCI, 0x0A0B0C0D);
    // InfoInd puts the value 4 at the first byte after the PLCI, so InfoNumberLSB 4 shows that the
    // info number is read from there.
    EXPECT_EQ(info.InfoNumberLSB, 4);
    EXPECT_EQ(info.InfoElement[101], 107);
    EXPECT_EQ(Monitor->ConnectInd().PLCI, 0x04030201u);
    EXPECT_EQ(Monitor->ConnectInd().CIP, 1);
    EXPECT_EQ(Monitor->ConnectInd().CallingPartyLength[0], 8);
    EXPECT_EQ(Monitor->DisconnectInd().Reason, 0x3490);
    // LastNumber is empty after the DISCONNECT_IND even though the CONNECT_IND before it carried a
    // caller.
    EXPECT_TRUE(Monitor->LastNumber().isEmpty());
}

} // namespace
