#include "launchers/MiniWebView.h"

#include "launchers/LauncherWidgets.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>

namespace {

using CreatePage = QWidget* (*)(QWidget*);

} // namespace

QString& MiniWebView::libraryPath()
{
    static QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/liborvinta_webpreview.so");
    return path;
}

QWidget* MiniWebView::createLibraryPage(QWidget* parent)
{
    // The web engine cannot start without contexts shared from the program's start (set at
    // launch only while the links tab is on); without them it would crash.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return nullptr;
    // Loaded once and kept: the web engine cannot be unloaded while the program runs.
    static CreatePage create = [] {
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
        const QString why = QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)
            ? QStringLiteral("The web preview isn't installed.")
            : QStringLiteral("Restart Orvinta to show pages here.");
        m_missing = LauncherWidgets::caption(why, 12, 0.7, this);
        m_missing->setAlignment(Qt::AlignCenter);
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
