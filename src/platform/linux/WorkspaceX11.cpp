#include "platform/DesktopEntries.h"
#include "platform/linux/WorkspaceLinux.h"
#include "platform/linux/X11Connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>

namespace platform {

namespace {

using x11::atom;
using x11::Reply;

constexpr auto kOwnId = "com.orvinta.Orvinta";

QByteArray propertyBytes(xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

} // namespace

// The applications behind X11 windows, read from the window manager's EWMH hints and resolved
// to desktop entries. Entries are read on first need, not at launch.
class X11Applications {
public:
    std::optional<RunningApp> frontmostApplication() const
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return std::nullopt;
        const Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(
            c, xcb_get_property(c, 0, x11::rootWindow(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
        const auto windows = x11::cardinals(active.get());
        if (windows.empty() || windows[0] == XCB_NONE)
            return std::nullopt;
        return appOf(c, windows[0]);
    }

    QList<RunningApp> runningApplications() const
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return {};
        const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            c, xcb_get_property(c, 0, x11::rootWindow(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr));
        QList<RunningApp> apps;
        for (uint32_t w : x11::cardinals(list.get())) {
            if (!isTaskbarWindow(c, w))
                continue;
            RunningApp app = appOf(c, w);
            if (app.id && std::none_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.id == app.id; }))
                apps << app;
        }
        return apps;
    }

    QString ownId() const { return QString::fromLatin1(kOwnId); }

    QIcon applicationIcon(const QString& id) const
    {
        const auto entry = entries().byId(id);
        if (!entry || entry->icon.isEmpty())
            return {};
        if (QFileInfo(entry->icon).isAbsolute())
            return QFileInfo::exists(entry->icon) ? QIcon(entry->icon) : QIcon();
        return QIcon::fromTheme(entry->icon);
    }

    QIcon fileIcon(const QString& path) const
    {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        return icon;
    }

private:
    const DesktopEntries& entries() const
    {
        if (!m_entries)
            m_entries.emplace();
        return *m_entries;
    }

    static bool isTaskbarWindow(xcb_connection_t* c, xcb_window_t w)
    {
        const auto typeCookie = xcb_get_property(c, 0, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 16);
        const auto stateCookie = xcb_get_property(c, 0, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32);
        const Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, typeCookie, nullptr));
        const Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, stateCookie, nullptr));
        const auto types = x11::cardinals(type.get());
        if (!types.empty() && types[0] != atom("_NET_WM_WINDOW_TYPE_NORMAL"))
            return false;
        const auto states = x11::cardinals(state.get());
        return std::find(states.begin(), states.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")) == states.end();
    }

    RunningApp appOf(xcb_connection_t* c, xcb_window_t w) const
    {
        const auto gtkCookie = xcb_get_property(c, 0, w, atom("_GTK_APPLICATION_ID"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        const auto classCookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        const auto pidCookie = xcb_get_property(c, 0, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1);
        const Reply<xcb_get_property_reply_t> gtk(xcb_get_property_reply(c, gtkCookie, nullptr));
        const Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, classCookie, nullptr));
        const Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, pidCookie, nullptr));

        const auto pids = x11::cardinals(pid.get());
        if (!pids.empty() && qint64(pids[0]) == QCoreApplication::applicationPid())
            return { ownId(), QGuiApplication::applicationDisplayName() };

        const QString applicationId = QString::fromUtf8(propertyBytes(gtk.get()));
        const QList<QByteArray> classParts = propertyBytes(wmClass.get()).split('\0');
        const QString instance = classParts.value(0);
        const QString className = classParts.value(1);
        QString program;
        if (!pids.empty())
            program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pids[0]))).fileName();

        if (const auto entry = entries().forWindow(applicationId, instance, className, program))
            return { entry->id, entry->name };
        // Not installed as an application: the window's class stands in for both.
        const QString fallback = !applicationId.isEmpty() ? applicationId : !className.isEmpty() ? className : instance;
        if (fallback.isEmpty())
            return {};
        return { fallback, fallback };
    }

    mutable std::optional<DesktopEntries> m_entries;
};

const X11Applications& WorkspaceLinux::x11() const
{
    if (!m_x11)
        m_x11 = std::make_shared<X11Applications>();
    return *m_x11;
}

std::optional<RunningApp> WorkspaceLinux::frontmostApplication() const { return x11().frontmostApplication(); }
QList<RunningApp> WorkspaceLinux::runningApplications() const { return x11().runningApplications(); }
QString WorkspaceLinux::ownId() const { return x11().ownId(); }
QIcon WorkspaceLinux::applicationIcon(const QString& id) const { return x11().applicationIcon(id); }
QIcon WorkspaceLinux::fileIcon(const QString& path) const { return x11().fileIcon(path); }

} // namespace platform
