/*
 * Tests the password-based key derivation. It checks Argon2id against a published vector and
 * against the argon2 command-line tool. It checks the serialized parameter block with its parser
 * and bounds, the default parameters that are measured once per run, and that RunOnWorkerThread
 * moves work off the calling thread. ParseKdfBlock decides whether a block is usable.
 * DeriveFileKeys also refuses out-of-bounds parameters without deriving, which
 * FileKeyDerivationCount confirms.
 */
#include "storage/KeyDerivation.h"
#include "util/WorkerThread.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

using namespace vindera;

namespace {

QByteArray Hex(const std::uint8_t* bytes, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)).toHex();
}

// Copies exactly kKdfSaltSize bytes, so salt must hold at least that many; Algorithm keeps the
// value TKdfBlock gives it by default.
TKdfBlock BlockWith(const QByteArray& salt, TKdfParams params) {
    TKdfBlock block;
    std::memcpy(block.Salt, salt.constData(), kKdfSaltSize);
    block.Params = params;
    return block;
}

// RFC 9106, section 5.3: Argon2id with secret and associated data.
TEST(KeyDerivation, Argon2idMatchesTheRfc9106Vector) {
    std::uint8_t tag[32];
    // The arguments are password, salt, secret and associated data, followed by 32 KiB of memory,
    // 3 iterations and 4 lanes.
    ASSERT_TRUE(Argon2id(QByteArray(32, '\x01'), QByteArray(16, '\x02'), QByteArray(8, '\x03'),
                         QByteArray(12, '\x04'), TKdfParams{32, 3, 4}, tag, sizeof tag));
    EXPECT_EQ(Hex(tag, sizeof tag),
              "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

// The file's derivation against Debian's argon2 tool: UTF-8 password bytes, 64 bytes out.
TEST(KeyDerivation, FileKeysMatchTheArgon2Tool) {
    struct Case {
        QString password;
        QByteArray salt; // 32 printable bytes: the tool takes the salt as an argument
        TKdfParams params;
    };
    const Case cases[] = {
        {QStringLiteral("geheim"), "0123456789abcdefghijklmnopqrstuv", {8192, 1, 1}},
        {QStringLiteral("Pässwort€ Łódź 中文"), "saltsaltsaltsaltsaltsaltsaltsalt", {8192, 2, 2}},
        {QStringLiteral(" "), "ZYXWVUTSRQPONMLKJIHGFEDCBA987654", {9000, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        std::uint8_t ours[kDerivedKeySize];
        ASSERT_TRUE(DeriveFileKeys(c.password, BlockWith(c.salt, c.params), ours));

        QProcess tool;
        // -t, -k and -p pass iterations, memory in KiB and lanes; -l asks for kDerivedKeySize
        // bytes; -r prints only the hex result, which is compared after trimming the newline.
        tool.start(QStringLiteral("argon2"),
                   {QString::fromLatin1(c.salt), QStringLiteral("-id"), QStringLiteral("-t"),
                    QString::number(c.params.Iterations), QStringLiteral("-k"),
                    QString::number(c.params.MemoryKiB), QStringLiteral("-p"),
                    QString::number(c.params.Parallelism), QStringLiteral("-l"),
                    QString::number(kDerivedKeySize), QStringLiteral("-r")});
        ASSERT_TRUE(tool.waitForStarted()) << "Debian's argon2 tool is missing";
        tool.write(c.password.toUtf8()); // read to its end, no line break added
        tool.closeWriteChannel();
        // The 30-second bound makes a hanging tool fail the test instead of stalling the run.
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(Hex(ours, sizeof ours), tool.readAllStandardOutput().trimmed());
    }
}

TEST(KeyDerivation, BlockRoundTripsAndKeepsItsLayout) {
    TKdfBlock block;
    NewKdfSalt(block.Salt);
    block.Params = {65536, 7, 2};
    const QByteArray bytes = SerializeKdfBlock(block);
    ASSERT_EQ(bytes.size(), kKdfBlockSize);
    // The block starts with the tag VKDF followed by the 32-bit little-endian value 1.
    EXPECT_EQ(bytes.left(8), QByteArray("VKDF\x01\x00\x00\x00", 8));
    // The 12 bytes from offset 40 hold the three parameters as little-endian 32-bit values: 65536
    // is 00000100, then 7, then 2.
    EXPECT_EQ(bytes.mid(40).toHex(), "000001000700000002000000");

    TKdfBlock read;
    // Bytes after kKdfBlockSize are ignored by the parser.
    ASSERT_EQ(ParseKdfBlock(bytes + "trailing bytes are not looked at", read), TKdfParse::Ok);
    EXPECT_EQ(read.Params, block.Params);
    EXPECT_EQ(Hex(read.Salt, kKdfSaltSize), Hex(block.Salt, kKdfSaltSize));

    // A block one byte short, or one with a different tag, is Missing rather than Forbidden.
    EXPECT_EQ(ParseKdfBlock(bytes.left(kKdfBlockSize - 1), read), TKdfParse::Missing);
    EXPECT_EQ(ParseKdfBlock("VKDX" + bytes.mid(4), read), TKdfParse::Missing);

    // Two salts from the system's source do not repeat.
    TKdfBlock other;
    NewKdfSalt(other.Salt);
    EXPECT_NE(Hex(other.Salt, kKdfSaltSize), Hex(block.Salt, kKdfSaltSize));
}

TEST(KeyDerivation, ParametersOutsideTheBoundsAreRefusedBeforeDeriving) {
    const QByteArray salt(kKdfSaltSize, 's');
    struct Case {
        std::uint32_t algorithm;
        TKdfParams params;
        bool allowed;
    };
    // The bounds are memory 8192 KiB to 4 GiB, iterations 1 to 1000, lanes 1 to 16, and algorithm
    // 1 only. Each refused case steps exactly one past a bound.
    const Case cases[] = {
        {1, {8192, 1, 1}, true},
        {1, {4u * 1024 * 1024, 1000, 16}, true}, // the upper bounds themselves (not derived)
        {1, {8191, 1, 1}, false},
        {1, {4u * 1024 * 1024 + 1, 1, 1}, false},
        {1, {8192, 0, 1}, false},
        {1, {8192, 1001, 1}, false},
        {1, {8192, 1, 0}, false},
        {1, {8192, 1, 17}, false},
        {0, {8192, 1, 1}, false},
        {2, {8192, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.algorithm << " " << c.params.MemoryKiB << " "
                                        << c.params.Iterations << " " << c.params.Parallelism);
        TKdfBlock block = BlockWith(salt, c.params);
        block.Algorithm = c.algorithm;
        TKdfBlock read;
        EXPECT_EQ(ParseKdfBlock(SerializeKdfBlock(block), read),
                  c.allowed ? TKdfParse::Ok : TKdfParse::Forbidden);
        if (c.allowed)
            continue;
        // The unchanged counter shows that a refused block never reaches a derivation.
        const int before = FileKeyDerivationCount();
        std::uint8_t out[kDerivedKeySize];
        EXPECT_FALSE(DeriveFileKeys(QStringLiteral("x"), block, out));
        EXPECT_EQ(FileKeyDerivationCount(), before);
    }
}

// Measured once per run: 64 MiB, 2 lanes, at least 2 iterations; a test may set its own.
TEST(KeyDerivation, DefaultsAreMeasuredOnceAndCanBeSet) {
    // The value is measured on the first call; the later comparison requires the same result
    // without a new measurement.
    const TKdfParams measured = DefaultKdfParams();
    EXPECT_EQ(measured.MemoryKiB, 65536u);
    EXPECT_EQ(measured.Parallelism, 2u);
    EXPECT_GE(measured.Iterations, 2u);
    EXPECT_TRUE(KdfParamsAllowed(measured));
    EXPECT_EQ(DefaultKdfParams(), measured);

    SetDefaultKdfParams(TKdfParams{8192, 1, 1});
    EXPECT_EQ(DefaultKdfParams(), (TKdfParams{8192, 1, 1}));
    // Restores the measured value so that later tests in this process see it.
    SetDefaultKdfParams(measured);
}

// The work leaves the calling thread, whose event loop goes on (timers, painting).
TEST(KeyDerivation, WorkRunsOnAnotherThreadWhileEventsFlow) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Timer ticks need this event loop. A 5 ms timer firing more than 3 times during the 200 ms
    // task shows that RunOnWorkerThread keeps this thread's events flowing while it waits for the
    // work to finish.
    QCoreApplication app(argc, argv);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    QThread* worker = nullptr;
    RunOnWorkerThread([&] {
        worker = QThread::currentThread();
        QThread::msleep(200);
    });
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_GT(ticks, 3);
}

} // namespace
