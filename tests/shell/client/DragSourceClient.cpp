// A Qt program that starts a real drag, for the overlay's X11 tests, on the display in $DISPLAY:
//   drag_source_client files       offers a file only (few types: they travel in XdndEnter)
//   drag_source_client files-many  offers a file with text and markup (many types: XdndTypeList)
//   drag_source_client text        offers text only
// A second argument names the file offered (by default /tmp/dropped.txt).
// It shows a 200 × 200 window; a press of the left button there starts the drag. Once the window
// is on screen it prints "ready X Y", the centre of the window on the screen; when a drag ends it
// prints "done" and the action the target answered with ("copy", "move", "link" or "ignore"), and
// it quits when its standard input closes.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSocketNotifier>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

class Source : public QWidget {
public:
    Source(QString mode, QString path)
        : m_mode(std::move(mode))
        , m_path(std::move(path))
    {
        setGeometry(100, 400, 200, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_shown)
            return;
        m_shown = true;
        const QPoint centre = mapToGlobal(rect().center());
        std::printf("ready %d %d\n", centre.x(), centre.y());
        std::fflush(stdout);
    }

    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        if (m_mode.startsWith("files"))
            data->setUrls({ QUrl::fromLocalFile(m_path) });
        if (m_mode == "files-many" || m_mode == "text")
            data->setText("dropped");
        if (m_mode == "files-many") {
            data->setHtml("<b>dropped</b>");
            data->setData("application/x-orvinta-test", "1");
        }
        QDrag drag(this);
        drag.setMimeData(data);
        const Qt::DropAction action = drag.exec(Qt::CopyAction);
        const char* answer = action == Qt::CopyAction ? "copy"
            : action == Qt::MoveAction                ? "move"
            : action == Qt::LinkAction                ? "link"
                                                      : "ignore";
        std::printf("done %s\n", answer);
        std::fflush(stdout);
    }

private:
    QString m_mode;
    QString m_path;
    bool m_shown = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Source source(QString::fromLatin1(argv[1]), argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/dropped.txt"));
    source.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
