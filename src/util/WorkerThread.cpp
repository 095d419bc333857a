#include "util/WorkerThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace vindera {

void RunOnWorkerThread(const std::function<void()>& work, TWaitInput input) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued to this thread: a worker that ends before exec() still ends the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(input == TWaitInput::Accepted ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits; the work still runs to its end.
    thread->wait();
}

} // namespace vindera
