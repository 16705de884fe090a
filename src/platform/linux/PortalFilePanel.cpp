#include "platform/FilePanel.h"

#include "platform/Bus.h"
#include "platform/Defaults.h"
#include "platform/FilePanelFolder.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileDialog>
#include <QUrl>
#include <QWidget>
#include <mutex>
#include <utility>

namespace {

// The portal's filter: a name and its rules, each a glob (kind 0) or a MIME type (kind 1).
struct FilterRule {
    uint kind = 0;
    QString pattern;
};
struct Filter {
    QString name;
    QList<FilterRule> rules;
};

QDBusArgument& operator<<(QDBusArgument& argument, const FilterRule& rule)
{
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FilterRule& rule)
{
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Filter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Filter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(FilterRule)
Q_DECLARE_METATYPE(Filter)

namespace platform {

namespace {

// How long the portal may take to take the request on (it may have to be started first); after
// that our own dialog asks instead.
constexpr int kPortalAnswerMs = 5000;
constexpr uint kResponseSuccess = 0;
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");

// Takes the portal's chooser for a request away; nothing waits for the answer. Calls go out as
// messages rather than through generated proxies, whose making asks the bus for the portal's
// owner and waits for the answer.
void closeRequest(const QDBusConnection& bus, const QString& path)
{
    bus.send(QDBusMessage::createMethodCall(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close")));
}

// Our own dialog, as a window of its own above the panel.
void askWithDialog(const FilePanel::Request& request, const QString& folder, const FilePanel::Done& done)
{
    auto* dialog = new QFileDialog(nullptr, request.title, folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(request.filterName, request.patterns.join(u' ')));
    dialog->setWindowModality(Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    Platform::get<OverlayWindows>().presentDialog(dialog);
}

// One request to the portal, from the call until its Response signal. The signal is taken only
// from the portal that took the call, and may come before its reply is handled.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(FilePanel::Request request, QString folder, FilePanel::Done done)
        : m_request(std::move(request))
        , m_folder(std::move(folder))
        , m_done(std::move(done))
    {
    }

    void start(QDBusConnection bus)
    {
        static std::once_flag registered;
        std::call_once(registered, [] {
            qDBusRegisterMetaType<FilterRule>();
            qDBusRegisterMetaType<QList<FilterRule>>();
            qDBusRegisterMetaType<Filter>();
            qDBusRegisterMetaType<QList<Filter>>();
        });
        static uint serial = 0;
        const QString token = QStringLiteral("orvinta%1").arg(++serial);
        // Where the portal puts the request object (its documented path), listened to before
        // the call so that no answer is missed.
        const QString sender = bus.baseService().mid(1).replace(u'.', u'_');
        listen(bus, QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
        // A portal that leaves the bus after taking the request never answers it; watched from
        // before the call, so that no departure is missed.
        auto* departures = new QDBusServiceWatcher(kPortalService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(departures, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) {
                if (!m_portal.isEmpty() && oldOwner == m_portal)
                    finish({});
            });

        QList<FilterRule> rules;
        for (const QString& pattern : m_request.patterns)
            rules << FilterRule { 0, pattern };
        QVariantMap options {
            { QStringLiteral("handle_token"), token },
            { QStringLiteral("modal"), true },
            { QStringLiteral("multiple"), m_request.multiple },
            { QStringLiteral("filters"), QVariant::fromValue(QList<Filter> { Filter { m_request.filterName, rules } }) },
            // The path's bytes, ending in a null byte.
            { QStringLiteral("current_folder"), QByteArray(QFile::encodeName(m_folder)).append('\0') },
        };
        // The chooser is the panel's dialog: it goes when the panel closes.
        Platform::get<OverlayWindows>().addOutsideDialog(this, [this, bus] {
            closeRequest(bus, m_path);
            finish({});
        });
        QDBusMessage open = QDBusMessage::createMethodCall(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
        open << parentWindow() << m_request.title << options;
        Bus::call(
            bus, open, this,
            [this, bus](const QDBusMessage& reply) {
                if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("o")) {
                    // A portal that answers late would show its chooser beside ours: the request
                    // is closed, which takes its chooser away.
                    if (QDBusError(reply).type() == QDBusError::NoReply)
                        closeRequest(bus, m_path);
                    askWithDialog(m_request, m_folder, m_done);
                    deleteLater();
                    return;
                }
                m_portal = reply.service();
                // Portals older than the documented path name the request object themselves.
                const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
                if (path != m_path)
                    listen(bus, path);
                for (const QDBusMessage& early : std::exchange(m_early, {}))
                    response(early);
            },
            kPortalAnswerMs);
    }

public slots:
    void response(const QDBusMessage& message)
    {
        if (m_portal.isEmpty()) {
            m_early << message;
            return;
        }
        if (message.service() != m_portal || message.arguments().size() < 2)
            return;
        QStringList paths;
        if (message.arguments().at(0).toUInt() == kResponseSuccess) {
            const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
            for (const QString& uri : results.value(QStringLiteral("uris")).toStringList())
                if (const QUrl url(uri); url.isLocalFile())
                    paths << url.toLocalFile();
        }
        finish(paths);
    }

private:
    void finish(const QStringList& paths)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_done(paths);
        deleteLater();
    }

    void listen(QDBusConnection bus, const QString& path)
    {
        m_path = path;
        bus.connect(QString(), path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
            SLOT(response(QDBusMessage)));
    }

    // The panel's window, so that the chooser stays above it.
    static QString parentWindow()
    {
        const QWidget* owner = Platform::get<OverlayWindows>().dialogOwner();
        return owner && owner->isVisible() ? QStringLiteral("x11:%1").arg(owner->winId(), 0, 16) : QString();
    }

    FilePanel::Request m_request;
    QString m_folder;
    FilePanel::Done m_done;
    QString m_path;
    QString m_portal;
    // Responses heard before the call's reply told which portal took it.
    QList<QDBusMessage> m_early;
    bool m_answered = false;
};

class PortalFilePanel : public FilePanel {
public:
    void open(const Request& request, Done done) override
    {
        Defaults& defaults = Defaults::shared();
        const QString folder = FilePanelFolder::start(request, defaults);
        Done remembering = [request, &defaults, done = std::move(done)](const QStringList& paths) {
            FilePanelFolder::remember(request, paths, defaults);
            done(paths);
        };
        QDBusConnection bus = Bus::session();
        if (!bus.isConnected()) {
            askWithDialog(request, folder, remembering);
            return;
        }
        (new PortalRequest(request, folder, std::move(remembering)))->start(bus);
    }
};

} // namespace

std::shared_ptr<FilePanel> FilePanel::createDefault()
{
    return std::make_shared<PortalFilePanel>();
}

} // namespace platform

#include "PortalFilePanel.moc"
