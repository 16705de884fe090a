// The web preview library: the only code that uses the web engine. The program loads it on the
// first preview and makes pages with orvinta_create_web_preview; see MiniWebView.
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

namespace {

constexpr int kLoadTimeLimitMs = 60 * 1000;

bool isWeb(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A page that goes only to web addresses, opens no windows, grants no permissions and downloads
// nothing (file system access requests that no one answers are refused by the engine).
class GuardedPage : public QWebEnginePage {
public:
    explicit GuardedPage(QObject* parent)
        : QWebEnginePage(parent)
    {
        QWebEngineSettings* s = settings();
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        // A page without a background of its own is white, as in a browser: left clear, its
        // usually black text would sit on the dark panel.
        setBackgroundColor(Qt::white);
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Frames inside a page may be blank; the page itself is always a web address.
        if (!isMainFrame && (url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data")))
            return true;
        return isWeb(url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

class WebPreviewPage : public QWebEngineView {
    Q_OBJECT
    Q_PROPERTY(QString currentAddress READ currentAddress)
public:
    explicit WebPreviewPage(QWidget* parent)
        : QWebEngineView(parent)
    {
        setPage(new GuardedPage(this));
        setContextMenuPolicy(Qt::NoContextMenu);
        m_limit.setSingleShot(true);
        m_limit.setInterval(kLoadTimeLimitMs);
        connect(&m_limit, &QTimer::timeout, this, [this] { stop(); });
        connect(this, &QWebEngineView::loadFinished, &m_limit, &QTimer::stop);
        // Downloads are never accepted; the profile is shared, so this is connected once.
        static bool refusingDownloads = false;
        if (!refusingDownloads) {
            refusingDownloads = true;
            connect(page()->profile(), &QWebEngineProfile::downloadRequested, page()->profile(),
                [](QWebEngineDownloadRequest* download) { download->cancel(); });
        }
    }

    // Loads a web address; anything else is refused.
    Q_INVOKABLE void showAddress(const QString& address)
    {
        const QUrl url(address);
        if (!url.isValid() || !isWeb(url))
            return;
        m_requested = address;
        load(url);
        m_limit.start();
    }

    // The address shown, in the form it was asked for while the page has not moved on.
    QString currentAddress() const
    {
        if (!m_requested.isEmpty() && url() == QUrl(m_requested))
            return m_requested;
        return url().toString();
    }

private:
    QString m_requested;
    QTimer m_limit;
};

} // namespace

extern "C" Q_DECL_EXPORT QWidget* orvinta_create_web_preview(QWidget* parent)
{
    // Pages draw in software, through the painter like every other widget: the panel's content
    // lives in a graphics scene, where a page drawn by the GPU would get a native window of its
    // own (a stray window on screen, and an empty preview), and where the GPU's shared contexts
    // would load the graphics driver into the program.
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
    return new WebPreviewPage(parent);
}

#include "WebPreviewPage.moc"
