// Stands in for the program in the capture tests: starts the program its arguments name the way
// the program starts its helpers, then runs until it is killed.
#include "platform/ChildProcess.h"
#include "platform/RunningChild.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const auto child = platform::ChildProcess::createDefault()->start({ arguments.first(), arguments.mid(1) });
    return child ? app.exec() : 1;
}
