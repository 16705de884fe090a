#include "platform/FilePanel.h"

#include "FileChooserProxy.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

// Our own dialog, as a window of its own above the panel.
void askWithDialog(const FilePanel::Request& request, const FilePanel::Done& done)
{
    auto* dialog = new QFileDialog(nullptr, request.title);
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
    PortalRequest(FilePanel::Request request, FilePanel::Done done)
        : m_request(std::move(request))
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

        QList<FilterRule> rules;
        for (const QString& pattern : m_request.patterns)
            rules << FilterRule { 0, pattern };
        QVariantMap options {
            { QStringLiteral("handle_token"), token },
            { QStringLiteral("modal"), true },
            { QStringLiteral("multiple"), m_request.multiple },
            { QStringLiteral("filters"), QVariant::fromValue(QList<Filter> { Filter { m_request.filterName, rules } }) },
        };
        OrgFreedesktopPortalFileChooserInterface chooser(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"), bus);
        chooser.setTimeout(kPortalAnswerMs);
        auto* watcher = new QDBusPendingCallWatcher(chooser.OpenFile(parentWindow(), m_request.title, options), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus, watcher] {
            watcher->deleteLater();
            QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            if (reply.isError()) {
                askWithDialog(m_request, m_done);
                deleteLater();
                return;
            }
            m_portal = reply.reply().service();
            // Portals older than the documented path name the request object themselves.
            if (reply.value().path() != m_path)
                listen(bus, reply.value().path());
            for (const QDBusMessage& early : std::exchange(m_early, {}))
                response(early);
        });
    }

public slots:
    void response(const QDBusMessage& message)
    {
        if (m_portal.isEmpty()) {
            m_early << message;
            return;
        }
        if (message.service() != m_portal || message.arguments().size() < 2 || m_answered)
            return;
        m_answered = true;
        QStringList paths;
        if (message.arguments().at(0).toUInt() == kResponseSuccess) {
            const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
            for (const QString& uri : results.value(QStringLiteral("uris")).toStringList())
                if (const QUrl url(uri); url.isLocalFile())
                    paths << url.toLocalFile();
        }
        m_done(paths);
        deleteLater();
    }

private:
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
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            askWithDialog(request, done);
            return;
        }
        (new PortalRequest(request, std::move(done)))->start(bus);
    }
};

} // namespace

std::shared_ptr<FilePanel> FilePanel::createDefault()
{
    return std::make_shared<PortalFilePanel>();
}

} // namespace platform

#include "PortalFilePanel.moc"
