/*
 * Tells which applications are in front or running by reading window properties from the X server,
 * and supplies icons for applications and files. The window queries run at once on the calling
 * thread; the hints then wait as plain values until the desktop entries are there to name them.
 * Icon work goes to a worker as QImage and returns to be made into a QIcon, which is kept for
 * later requests. WorkspaceLinux only forwards to one X11Applications object, made on first use,
 * so all callers share its entries and icons.
 */
#include "platform/DesktopEntries.h"
#include "platform/RegularFile.h"
#include "platform/RunThenCallback.h"
#include "platform/linux/DesktopEntryCache.h"
#include "platform/linux/IconTheme.h"
#include "platform/linux/WorkspaceLinux.h"
#include "platform/linux/X11Connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace platform {

namespace {

using x11::atom;
using x11::Reply;

// Given both by ownId() and for the program's own windows, so callers can recognise this program
// in the answers by comparing ids.
constexpr auto kOwnId = "com.orvinta.Orvinta";
// Icons are read once at this size, enough for the largest place one is drawn on a 2× screen.
constexpr int kIconSize = 64;
// What telling a file's kind by its content needs of it.
constexpr qint64 kMimeHeadBytes = 16 * 1024;

QByteArray propertyBytes(xcb_get_property_reply_t* reply)
{
    // The reply is null when the request failed, for instance because the window has closed
    // meanwhile, and a missing property has format 0. Both give empty bytes.
    if (!reply || reply->format != 8)
        return {};
    // Copies the bytes, since they belong to the reply and go when it is freed. For format 8 the
    // length is in bytes.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

// What the X server tells of a window: enough to find its application among the desktop entries.
struct WindowHints {
    // When this is set the other fields stay empty, as hintsOf() stops there; test it before
    // trying to name the window.
    bool own = false;
    QString applicationId;
    // The first and second strings of WM_CLASS.
    QString instance;
    QString className;
    // The file name of the window's executable, empty if the process can't be looked up.
    QString program;
};

// The kind of file at path, from its name and, for a regular file, its first bytes read through
// the door: a pipe, device or socket is named by its kind and never opened.
QMimeType kindOf(const QString& path)
{
    QMimeDatabase mime;
    const QString name = QFileInfo(path).fileName();
    struct stat st {};
    // stat follows links, so a link is judged by its target, and a dangling link ends up in this
    // branch.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // Nothing there to look at: the name alone tells.
        const QList<QMimeType> byName = mime.mimeTypesForFileName(name);
        return byName.isEmpty() ? mime.mimeTypeForName(QStringLiteral("application/octet-stream")) : byName.constFirst();
    }
    if (S_ISDIR(st.st_mode))
        return mime.mimeTypeForName(QStringLiteral("inode/directory"));
    // Opening a pipe that has no writer could block the worker, so the special kinds are answered
    // from the mode alone.
    if (S_ISFIFO(st.st_mode))
        return mime.mimeTypeForName(QStringLiteral("inode/fifo"));
    if (S_ISSOCK(st.st_mode))
        return mime.mimeTypeForName(QStringLiteral("inode/socket"));
    if (S_ISCHR(st.st_mode))
        return mime.mimeTypeForName(QStringLiteral("inode/chardevice"));
    if (S_ISBLK(st.st_mode))
        return mime.mimeTypeForName(QStringLiteral("inode/blockdevice"));
    // Name and content are weighed together, so a file with no telling extension can still be
    // recognised by its first bytes.
    const auto head = RegularFile::readHead(path, kMimeHeadBytes);
    return mime.mimeTypeForFileNameAndData(name, head.bytes);
}

// Must run on the main thread, because QPixmap belongs to the GUI thread; that is why the workers
// hand back a QImage. A null image gives a null icon.
QIcon iconOf(const QImage& image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

// The applications behind X11 windows, read from the window manager's EWMH hints and named by
// their desktop entries, and their icons. Entries and icons are read off the main thread on first
// need and kept; what waits for them is answered once they are there. Main thread only.
class X11Applications {
public:
    X11Applications()
        // Asked here, on the main thread: the desktop's theme comes from Qt's platform theme.
        : m_theme(QIcon::themeName())
    {
    }

    void frontmostApplication(QObject* context, std::function<void(const std::optional<RunningApp>&)> done)
    {
        // The window is read now, so the answer is about the moment of the call even if the
        // entries arrive later.
        const std::optional<WindowHints> window = frontWindow();
        if (!window || window->own) {
            // No entries are needed for these two answers, so done runs before this method
            // returns. Callers must be ready for both an immediate and a later answer.
            done(window ? std::optional(own()) : std::nullopt);
            return;
        }
        m_entries.whenRead(context, [window = *window, done = std::move(done)](const DesktopEntries& entries) {
            done(named(window, entries));
        });
    }

    void runningApplications(QObject* context, std::function<void(const QList<RunningApp>&)> done)
    {
        QList<WindowHints> windows = taskbarWindows();
        m_entries.whenRead(context, [windows = std::move(windows), done = std::move(done)](const DesktopEntries& entries) {
            QList<RunningApp> apps;
            for (const WindowHints& window : windows) {
                const RunningApp app = window.own ? own() : named(window, entries);
                // Several windows of one application give one item, at the place of its first
                // window: windows of A, B and A give A, B. A window that offers no name at all has
                // no id and is left out.
                if (app.id && std::none_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.id == app.id; }))
                    apps << app;
            }
            done(apps);
        });
    }

    QString ownId() const { return QString::fromLatin1(kOwnId); }

    // A request takes one of three ways: a kept icon is handed over at once, a load under way
    // gains one more waiter, or a new load starts.
    void applicationIcon(const QString& id, QObject* context, std::function<void(const QIcon&)> done)
    {
        if (const auto kept = m_appIcons.constFind(id); kept != m_appIcons.constEnd()) {
            done(*kept);
            return;
        }
        auto& waiting = m_waitingAppIcons[id];
        waiting.append({ context, std::move(done) });
        // Someone before has already started the load for this id, and its end answers the whole
        // list.
        if (waiting.size() > 1)
            return;
        // The work hangs on m_life and not on the requester, so the first requester going away
        // doesn't cancel the icon for the others.
        m_entries.whenRead(&m_life, [this, id](const DesktopEntries& entries) {
            const auto entry = entries.byId(id);
            // An unknown id goes on with an empty icon name, so its waiters still get an answer.
            const QString icon = entry ? entry->icon : QString();
            runThenCallback([icon, theme = m_theme] { return IconTheme::load(icon, theme, kIconSize); }, &m_life,
                [this, id](const QImage& image) {
                    const QIcon icon = iconOf(image);
                    // Stored before the waiters are called, and take() empties their list first,
                    // so a callback that asks for the same id again finds the kept icon. A null
                    // icon is stored too, so a failed load is not tried again.
                    m_appIcons.insert(id, icon);
                    for (const auto& [context, done] : m_waitingAppIcons.take(id)) {
                        // Requesters destroyed while waiting are skipped.
                        if (context)
                            done(icon);
                    }
                });
        });
    }

    // Works in two steps: the worker finds the file's kind, then iconNamed() finds the icon for
    // it. The kind is determined anew for each call; only the icon is kept.
    void fileIcon(const QString& path, QObject* context, std::function<void(const QIcon&)> done)
    {
        runThenCallback(
            [path] {
                const QMimeType type = kindOf(path);
                // The specific name comes first and the general one is the fallback: text/plain
                // gives text-plain, then text-x-generic.
                return QStringList { type.iconName(), type.genericIconName() };
            },
            &m_life,
            [this, context = QPointer(context), done = std::move(done)](const QStringList& names) {
                if (context)
                    iconNamed(names, context, done);
            });
    }

private:
    // The first of names the theme has, read once and kept.
    void iconNamed(const QStringList& names, QObject* context, std::function<void(const QIcon&)> done)
    {
        // The whole list is the key, so files of one kind share an icon whatever their paths.
        const QString key = names.join(u'\n');
        if (const auto kept = m_fileIcons.constFind(key); kept != m_fileIcons.constEnd()) {
            done(*kept);
            return;
        }
        runThenCallback(
            [names, theme = m_theme] {
                for (const QString& name : names) {
                    const QImage image = IconTheme::load(name, theme, kIconSize);
                    if (!image.isNull())
                        return image;
                }
                // No name matched: the null image becomes a null icon and is kept, which spares
                // later files of this kind the same search.
                return QImage();
            },
            &m_life,
            [this, key, context = QPointer(context), done = std::move(done)](const QImage& image) {
                const QIcon icon = iconOf(image);
                // Kept even if the requester is gone, so the finished work serves the next
                // request.
                m_fileIcons.insert(key, icon);
                if (context)
                    done(icon);
            });
    }

    static RunningApp own() { return { QString::fromLatin1(kOwnId), QGuiApplication::applicationDisplayName() }; }

    static RunningApp named(const WindowHints& window, const DesktopEntries& entries)
    {
        // All four hints go to the entries together; the fallback below is used only when none
        // matches.
        if (const auto entry = entries.forWindow(window.applicationId, window.instance, window.className, window.program))
            return { entry->id, entry->name };
        // Not installed as an application: the window's class stands in for both.
        const QString fallback = !window.applicationId.isEmpty() ? window.applicationId
            : !window.className.isEmpty()                       ? window.className
                                                                : window.instance;
        if (fallback.isEmpty())
            return {};
        return { fallback, fallback };
    }

    // Gives nothing if there is no X connection, the window manager doesn't set the property, or
    // no window is active.
    static std::optional<WindowHints> frontWindow()
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return std::nullopt;
        const Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(
            c, xcb_get_property(c, 0, x11::rootWindow(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
        // The window manager writes None here while nothing has the focus, so a present property
        // still needs the check for XCB_NONE.
        const auto windows = x11::cardinals(active.get());
        if (windows.empty() || windows[0] == XCB_NONE)
            return std::nullopt;
        return hintsOf(c, windows[0]);
    }

    static QList<WindowHints> taskbarWindows()
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return {};
        // The length counts 32-bit units, one per window, so at most 4096 windows are read.
        const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            c, xcb_get_property(c, 0, x11::rootWindow(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr));
        QList<WindowHints> windows;
        for (uint32_t w : x11::cardinals(list.get())) {
            if (isTaskbarWindow(c, w))
                windows << hintsOf(c, w);
        }
        return windows;
    }

    static bool isTaskbarWindow(xcb_connection_t* c, xcb_window_t w)
    {
        // Both requests are sent before either reply is awaited, which costs one round trip per
        // window instead of two.
        const auto typeCookie = xcb_get_property(c, 0, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 16);
        const auto stateCookie = xcb_get_property(c, 0, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32);
        const Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, typeCookie, nullptr));
        const Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, stateCookie, nullptr));
        const auto types = x11::cardinals(type.get());
        // A window without a type counts as normal. Types are listed by preference, so only the
        // first one decides.
        if (!types.empty() && types[0] != atom("_NET_WM_WINDOW_TYPE_NORMAL"))
            return false;
        const auto states = x11::cardinals(state.get());
        return std::find(states.begin(), states.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")) == states.end();
    }

    static WindowHints hintsOf(xcb_connection_t* c, xcb_window_t w)
    {
        // The three requests share one round trip as well. The lengths are in 32-bit units, so 256
        // allows 1024 bytes of text.
        const auto gtkCookie = xcb_get_property(c, 0, w, atom("_GTK_APPLICATION_ID"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        const auto classCookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        const auto pidCookie = xcb_get_property(c, 0, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1);
        const Reply<xcb_get_property_reply_t> gtk(xcb_get_property_reply(c, gtkCookie, nullptr));
        const Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(c, classCookie, nullptr));
        const Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, pidCookie, nullptr));

        WindowHints hints;
        const auto pids = x11::cardinals(pid.get());
        // The process id settles it for the program's own windows, so no names need to be matched
        // for them.
        if (!pids.empty() && qint64(pids[0]) == QCoreApplication::applicationPid()) {
            hints.own = true;
            return hints;
        }
        hints.applicationId = QString::fromUtf8(propertyBytes(gtk.get()));
        // The property holds two strings, each ended by a zero byte: "editor\0Editor\0" splits
        // into editor, Editor and an empty part. value() gives an empty text where a part is
        // missing.
        const QList<QByteArray> classParts = propertyBytes(wmClass.get()).split('\0');
        hints.instance = classParts.value(0);
        hints.className = classParts.value(1);
        if (!pids.empty())
            hints.program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pids[0]))).fileName();
        return hints;
    }

    // Fixed at construction and copied into each worker's task, so the workers don't touch this
    // object.
    const QString m_theme;
    DesktopEntryCache m_entries;
    // The context of the work it starts for itself: gone with it.
    QObject m_life;
    // By desktop id, null icons included. Nothing is removed while the object lives.
    QHash<QString, QIcon> m_appIcons;
    // An id is in here only while its icon is being loaded; a list with one request in it means
    // the load has just been asked for.
    QHash<QString, QList<QPair<QPointer<QObject>, std::function<void(const QIcon&)>>>> m_waitingAppIcons;
    // By the kinds' icon names.
    QHash<QString, QIcon> m_fileIcons;
};

// Made on the first call, so a workspace that is only used to launch programs never sets this up.
// A shared_ptr remembers how to delete its object, which lets the header leave X11Applications
// incomplete.
X11Applications& WorkspaceLinux::x11() const
{
    if (!m_x11)
        m_x11 = std::make_shared<X11Applications>();
    return *m_x11;
}

void WorkspaceLinux::frontmostApplication(QObject* context, std::function<void(const std::optional<RunningApp>&)> done) const
{
    x11().frontmostApplication(context, std::move(done));
}

void WorkspaceLinux::runningApplications(QObject* context, std::function<void(const QList<RunningApp>&)> done) const
{
    x11().runningApplications(context, std::move(done));
}

QString WorkspaceLinux::ownId() const { return x11().ownId(); }

void WorkspaceLinux::applicationIcon(const QString& id, QObject* context, std::function<void(const QIcon&)> done) const
{
    x11().applicationIcon(id, context, std::move(done));
}

void WorkspaceLinux::fileIcon(const QString& path, QObject* context, std::function<void(const QIcon&)> done) const
{
    x11().fileIcon(path, context, std::move(done));
}

} // namespace platform
