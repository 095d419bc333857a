// A second process for the single-instance tests.
//   only_one_probe first <name> <directory>   takes the lock, prints "ready", then
//                                             "restore" for each request, until killed
//   only_one_probe second <name> <directory>  exit 0: another copy runs and was asked
//                                             to restore; 1: sending failed; 3: got the lock
#include "shell/OnlyOne.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

using namespace vindera;

namespace {

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 64;
    TSingleInstance instance(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (std::strcmp(argv[1], "first") == 0) {
        if (!instance.TryAcquire()) {
            Say("busy");
            return 2;
        }
        QObject::connect(&instance, &TSingleInstance::restoreRequested, [] { Say("restore"); });
        Say("ready");
        return app.exec();
    }
    if (std::strcmp(argv[1], "second") == 0) {
        if (instance.TryAcquire())
            return 3;
        return instance.SendRestore() ? 0 : 1;
    }
    return 64;
}
