// Another program's copy on the X11 clipboard, for the quit tests: offers the text given, prints
// "ready" once it owns the clipboard and "served" each time a program takes the text, so a test
// knows when the copy has been read. Ends when another program takes the clipboard over, or
// after 60 s.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <cstdio>

namespace {

class ServedText : public QMimeData {
public:
    explicit ServedText(QString text)
        : m_text(std::move(text))
    {
    }
    QStringList formats() const override { return { QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain") }; }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        if (!hasFormat(format))
            return {};
        std::printf("served\n");
        std::fflush(stdout);
        return m_text.toUtf8();
    }

private:
    QString m_text;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(new ServedText(app.arguments().value(1)), QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
