// Another program's copy for the clipboard and quit tests: puts the given formats on the X11
// clipboard ("type=value" arguments, or "type=@path" for a file's bytes), prints "ready", then
// "served" each time a program takes one of them, so that a test knows when the copy has been
// read. Serves them until another program takes the clipboard over, or for at most 60 s.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <cstdio>

namespace {

class ServedData : public QMimeData {
protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        QVariant data = QMimeData::retrieveData(format, type);
        if (data.isValid()) {
            std::printf("served\n");
            std::fflush(stdout);
        }
        return data;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto* mime = new ServedData;
    for (const QString& arg : app.arguments().mid(1)) {
        const qsizetype eq = arg.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString value = arg.mid(eq + 1);
        QFile file(value.mid(1));
        if (value.startsWith(u'@') && file.open(QIODevice::ReadOnly))
            mime->setData(arg.left(eq), file.readAll());
        else
            mime->setData(arg.left(eq), value.toUtf8());
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
