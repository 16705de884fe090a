// orvinta-mediabridge: reads and drives the desktop's media players for Orvinta. One request per
// run, named by the first argument ("ov_info", "ov_art", "ov_toggle", "ov_next", "ov_prev",
// "ov_seek" with OV_SEEK, "ov_play", "ov_pause"); the answer is key=value lines on standard output.
#include "BridgeCommands.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    return BridgeCommands::run(args.at(1)) ? 0 : 2;
}
