// A media player in a process of its own, for tests that stop and continue it (SIGSTOP, SIGCONT)
// the way a hung player behaves: `media_player_process NAME TITLE` plays TITLE as
// org.mpris.MediaPlayer2.NAME on the session bus and prints "ready" once it has the name. It ends
// with its parent.
#include "support/fakes/FakeMprisPlayer.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    testing::orvinta::FakeMprisPlayer player(QDBusConnection::sessionBus(), args.at(1));
    if (!player.isRegistered())
        return 1;
    player.setTrack(args.at(2), "Band", "Album", 200000000);
    player.setPlaybackStatus("Playing");
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
