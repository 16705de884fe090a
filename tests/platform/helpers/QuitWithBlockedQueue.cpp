// Quits with one named queue held by a pipe that no one writes to and another with slow work
// still queued, and says so when it got to the end. Arguments: the pipe, and a file the slow
// work adds a line to each time it runs.
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QByteArray pipe = argv[1];
    const QString done = QString::fromLocal8Bit(argv[2]);
    {
        QCoreApplication app(argc, argv);
        platform::SerialQueue::named("test.held").async([pipe] {
            // Opening a pipe for reading waits for a writer, here for good.
            const int fd = ::open(pipe.constData(), O_RDONLY);
            if (fd >= 0)
                ::close(fd);
        });
        for (int i = 0; i < 3; ++i)
            platform::SerialQueue::named("test.saves").async([done] {
                QThread::msleep(300);
                QFile f(done);
                if (f.open(QIODevice::Append))
                    f.write("ran\n");
            });
    }
    std::puts("quit");
    return 0;
}
