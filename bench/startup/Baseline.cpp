// The least a Qt program does to show a window the size of the closed-notch pill: the yardstick
// for the program's own start-up.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Pill : public QWidget {
public:
    Pill()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setFixedSize(458, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::black);
        if (m_reported)
            return;
        m_reported = true;
        QTimer::singleShot(0, [] {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        });
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Pill pill;
    const QRect frame = QGuiApplication::primaryScreen()->geometry();
    pill.move(frame.center().x() - pill.width() / 2, frame.top());
    pill.show();
    return app.exec();
}
