// The floor of the idle benchmark: a Qt program that shows a bare window, away from the pointer
// and the overlay, and does nothing else.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class Bare : public QWidget {
public:
    Bare()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setFixedSize(458, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Bare bare;
    const QRect frame = QGuiApplication::primaryScreen()->geometry();
    bare.move(frame.right() - bare.width() - 40, frame.bottom() - bare.height() - 40);
    bare.show();
    return app.exec();
}
