// orvinta-imagetool: converts one picture for the image converter, in its own process so a
// picture that crashes a decoder cannot take the panel with it.
//   orvinta-imagetool -s format FORMAT [-s formatOptions QUALITY] [-Z MAXSIDE] SOURCE --out OUTPUT
// Exits 0 only when OUTPUT holds the complete picture.
#include "ImageToolCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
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
    return ImageToolCommand::run(*request);
}
