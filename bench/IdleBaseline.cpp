// The floor of the idle benchmark: a Qt program connected to the X server that does nothing but
// wake once a second, as Orvinta's full-screen watch does.
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer tick;
    tick.start(1000);
    return app.exec();
}
