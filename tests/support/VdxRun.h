#pragma once

// Runs the vdx binary of this build the way the command-line tests need it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

struct VdxRun {
    int exitCode = -1; // -1 when vdx did not end normally
    QByteArray out;
    QString err;
};

// Without a controlling terminal, so vdx can never prompt; input goes to its standard input,
// env entries are set on top of this process's environment. childSetup runs in the child
// just before vdx starts.
inline VdxRun RunVdx(const QStringList& args, const QByteArray& input = QByteArray(),
                     const QProcessEnvironment& env = QProcessEnvironment(),
                     const std::function<void()>& childSetup = {}) {
    QProcess p;
    p.setChildProcessModifier([childSetup] {
        setsid();
        if (childSetup)
            childSetup();
    });
    if (!env.isEmpty()) {
        QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
        all.insert(env);
        p.setProcessEnvironment(all);
    }
    p.start(QStringLiteral(VDX_BINARY), args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}
