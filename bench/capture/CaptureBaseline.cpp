// The least a screenshot can cost with Qt: connect, grab the whole screen, write the PNG.
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = screen->virtualGeometry();
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "png");
    return writer.write(screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage()) ? 0 : 1;
}
