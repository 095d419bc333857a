#pragma once

// The controls of the stand-in CAPI library (tests/telephony/fake_capi.c), reached in the same
// loaded copy the program binds through VINDERA_CAPI_LIBRARY. For test targets that get
// FAKE_CAPI_LIBRARY defined in tests/CMakeLists.txt.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QStringList>
#include <QThread>

#include <functional>
#include <vector>

namespace vindera {

// The stand-in's controls, reached in the same loaded copy the program binds.
struct TFakeCapi {
    QLibrary Library{QStringLiteral(FAKE_CAPI_LIBRARY)};
    void (*Reset)() = nullptr;
    void (*SetInstalled)(unsigned) = nullptr;
    void (*SetVersion)(int, unsigned, unsigned, unsigned, unsigned) = nullptr;
    void (*SetRegister)(unsigned, unsigned) = nullptr;
    void (*SetListen)(unsigned, int, int) = nullptr;
    void (*Queue)(const unsigned char*, unsigned) = nullptr;
    void (*FailWait)(unsigned) = nullptr;
    unsigned (*Log)(char*, unsigned) = nullptr;
    int (*PutCount)() = nullptr;
    unsigned (*Put)(int, unsigned char*, unsigned) = nullptr;
    int (*Pending)() = nullptr;
    int (*Waiting)() = nullptr;
    int (*ReleasedWhileWaiting)() = nullptr;
    void (*Timeouts)(long*, long*, int*) = nullptr;

    TFakeCapi() {
        // The program unloads its binding between tests; the controls must stay.
        Library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!Library.load())
            return;
        Bind("fake_capi_reset", Reset);
        Bind("fake_capi_set_installed", SetInstalled);
        Bind("fake_capi_set_version", SetVersion);
        Bind("fake_capi_set_register", SetRegister);
        Bind("fake_capi_set_listen", SetListen);
        Bind("fake_capi_queue", Queue);
        Bind("fake_capi_fail_wait", FailWait);
        Bind("fake_capi_log", Log);
        Bind("fake_capi_put_count", PutCount);
        Bind("fake_capi_put", Put);
        Bind("fake_capi_pending", Pending);
        Bind("fake_capi_waiting", Waiting);
        Bind("fake_capi_released_while_waiting", ReleasedWhileWaiting);
        Bind("fake_capi_timeouts", Timeouts);
    }
    template <class T> void Bind(const char* name, T& target) {
        target = reinterpret_cast<T>(Library.resolve(name));
    }
    bool Ok() const { return Reset && Timeouts; }

    QStringList Calls() const {
        QByteArray text(1 << 16, '\0');
        Log(text.data(), static_cast<unsigned>(text.size()));
        return QString::fromLatin1(text.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    std::vector<QByteArray> Puts() const {
        std::vector<QByteArray> all;
        for (int i = 0; i < PutCount(); ++i) {
            QByteArray bytes(4096, '\0');
            const unsigned n = Put(i, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
            all.push_back(bytes.left(static_cast<int>(n)));
        }
        return all;
    }
    void Send(const QByteArray& message) {
        Queue(reinterpret_cast<const unsigned char*>(message.constData()),
              static_cast<unsigned>(message.size()));
    }
};

inline TFakeCapi& Fake() {
    static TFakeCapi fake;
    return fake;
}

inline QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Processes events until the condition holds or five seconds have passed.
inline bool WaitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The monitor has fetched everything queued and waits for the driver again.
inline bool Drained() {
    return WaitUntil([] { return Fake().Pending() == 0 && Fake().Waiting() == 1; });
}

// Messages from the network.

inline void Le16(QByteArray& bytes, int offset, int value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline QByteArray Header(int command, int sub, int messageNumber) {
    QByteArray header(8, '\0');
    Le16(header, 2, 1);
    header[4] = static_cast<char>(command);
    header[5] = static_cast<char>(sub);
    Le16(header, 6, messageNumber);
    return header;
}

inline QByteArray WithLength(QByteArray message) {
    Le16(message, 0, static_cast<int>(message.size()));
    return message;
}

// Called party number: length, type of number, digits.
inline QByteArray Called(const QByteArray& digits) {
    return QByteArray(1, static_cast<char>(digits.size() + 1)) + '\x81' + digits;
}
// Calling party number: length, type of number, presentation and screening, digits.
inline QByteArray Calling(const QByteArray& digits) {
    return QByteArray(1, static_cast<char>(digits.size() + 2)) + "\x21\x81" + digits;
}

// A CONNECT_IND from the network: PLCI, CIP 1 (speech), the two numbers and five more
// empty structures.
inline QByteArray ConnectInd(int messageNumber, const QByteArray& called, const QByteArray& calling,
                             quint32 plci = 0x00010101) {
    QByteArray message = Header(0x02, 0x82, messageNumber);
    message += QByteArray::fromRawData(reinterpret_cast<const char*>(&plci), 4);
    message += QByteArray("\x01\x00", 2);
    message += called + calling + QByteArray(5, '\0');
    return WithLength(message);
}

} // namespace vindera
