// The floor of the idle benchmark: a Qt program that shows a bare window, away from the pointer
// and the overlay, and does nothing else. With "ticking" it also counts down a minute's "mm:ss"
// in a corner of the window, one redraw of those five characters a second: the least a Qt window
// does for a running count, a yardstick for the pill's.
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstring>

namespace {

class Bare : public QWidget {
public:
    Bare()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setFixedSize(458, 32);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::black);
        if (m_seconds < 0)
            return;
        painter.setPen(Qt::white);
        painter.setFont(m_font);
        painter.drawText(kCount, Qt::AlignCenter,
            QStringLiteral("%1:%2").arg(m_seconds / 60, 2, 10, QChar('0')).arg(m_seconds % 60, 2, 10, QChar('0')));
    }

public:
    void startTicking()
    {
        m_font.setPixelSize(13);
        m_font.setBold(true);
        m_seconds = 3599;
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_seconds = m_seconds > 0 ? m_seconds - 1 : 3599;
            repaint(kCount);
        });
        m_ticker.start(1000);
    }

private:
    static constexpr QRect kCount { 380, 4, 60, 24 };
    QFont m_font;
    QTimer m_ticker;
    int m_seconds = -1;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Bare bare;
    const QRect frame = QGuiApplication::primaryScreen()->geometry();
    bare.move(frame.right() - bare.width() - 40, frame.bottom() - bare.height() - 40);
    bare.show();
    if (argc > 1 && std::strcmp(argv[1], "ticking") == 0)
        bare.startTicking();
    return app.exec();
}
