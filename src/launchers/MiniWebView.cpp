#include "launchers/MiniWebView.h"

#include "launchers/LauncherWidgets.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <unistd.h>

// QtGui's own hook for the context every other one shares with (no public header declares it).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

using CreatePage = QWidget* (*)(QWidget*);

// The web engine cannot start without a context shared by all it makes, which the application
// makes at launch only when asked to. It is made here, on the first preview: at launch it would
// load the graphics driver into every start.
void shareContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

QString& MiniWebView::libraryPath()
{
    static QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/liborvinta_webpreview.so");
    return path;
}

bool MiniWebView::engineRefusesToStart()
{
    const bool sandboxOff = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ').contains(QStringLiteral("--no-sandbox"));
    return geteuid() == 0 && !sandboxOff;
}

QWidget* MiniWebView::createLibraryPage(QWidget* parent)
{
    // Loaded once and kept: the web engine cannot be unloaded while the program runs.
    static CreatePage create = []() -> CreatePage {
        // Whatever was typed reaches the disk before the engine starts, so that nothing is lost
        // should it take the program down.
        platform::Defaults::shared().flush();
        platform::JsonFileStore::flushAll();
        if (engineRefusesToStart())
            return nullptr;
        shareContexts();
        QLibrary library(libraryPath());
        library.setLoadHints(QLibrary::PreventUnloadHint);
        return reinterpret_cast<CreatePage>(library.resolve("orvinta_create_web_preview"));
    }();
    return create ? create(parent) : nullptr;
}

MiniWebView::MiniWebView(const PageFactory& factory, QWidget* parent)
    : QWidget(parent)
    , m_page(factory ? factory(this) : nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_page) {
        layout->addWidget(m_page);
    } else {
        const QString why = engineRefusesToStart() ? QStringLiteral("Page previews are off when Orvinta runs as root.")
                                                   : QStringLiteral("The web preview isn't installed.");
        m_missing = LauncherWidgets::caption(why, 12, 0.7, this);
        m_missing->setObjectName(QStringLiteral("previewMissing"));
        m_missing->setAlignment(Qt::AlignCenter);
        m_missing->setWordWrap(true);
        layout->addWidget(m_missing);
    }
}

QString MiniWebView::currentAddress() const
{
    return m_page ? m_page->property("currentAddress").toString() : QString();
}

void MiniWebView::setAddress(const QString& address)
{
    if (!m_page || currentAddress() == address)
        return;
    QMetaObject::invokeMethod(m_page, "showAddress", Q_ARG(QString, address));
}
