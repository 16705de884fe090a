// orvinta-imagetool: converts one picture for the image converter, in its own process so a
// picture that crashes a decoder cannot take the panel with it.
//   orvinta-imagetool -s format FORMAT [-s formatOptions QUALITY] [-Z MAXSIDE] SOURCE --out OUTPUT
// Exits 0 only when OUTPUT holds the complete picture.
#include "ImageToolCommand.h"
#include "platform/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QThreadPool>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // A picture's buffers come to tens of megabytes, every page of them touched for the first
    // time in this process: in huge pages that is a few faults instead of thousands.
    platform::ProcessMemory::preferHugePages(256u << 20);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const auto request = ImageToolCommand::parse(arguments);
    if (!request) {
        std::fputs("usage: orvinta-imagetool -s format jpeg|png|heic|pdf|tiff [-s formatOptions 1-100] [-Z pixels] "
                   "/absolute/source --out /absolute/output\n",
            stderr);
        return ImageToolCommand::kUsage;
    }
    // The PDF writer needs a GUI application (no window is shown); the rest starts lighter.
    std::unique_ptr<QCoreApplication> app;
    if (request->format == "pdf") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The converter runs several of these at once, one picture each. Qt would spread a scaling
    // over a thread per core in every one of them, starting all those threads afresh each time.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    return ImageToolCommand::run(*request);
}
