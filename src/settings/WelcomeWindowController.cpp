/*
 * Keeps one welcome window behind a function-local pointer, and show() creates, places and
 * presents it. The view's close function calls the window's close(), so the buttons and the title
 * bar meet in closeEvent(), the single place that stores the flag and hides the window.
 */
#include "settings/WelcomeWindowController.h"

#include "app/HotKeyManager.h"
#include "platform/Defaults.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"
#include "settings/WelcomeView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kShownKey = QStringLiteral("welcome_shown");

// An ordinary titled window, which the panel covers while open. Closing hides: the same window
// and view come back on the next show.
class WelcomeWindow : public QWidget {
public:
    WelcomeWindow()
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    {
        setWindowTitle(QStringLiteral("Welcome to Orvinta"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        const auto shortcut = HotKeyManager::shared().shortcut();
        // The label is copied here once; since the window is reused, a shortcut changed later does
        // not alter the row.
        m_view = new WelcomeView([this] { close(); }, shortcut ? std::optional<QString>(shortcut->label) : std::nullopt, this);
        layout->addWidget(m_view);
        setFixedSize(500, 560);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        platform::Defaults::shared().setBool(kShownKey, true);
        // Refusing the event stops Qt from carrying out the close itself, so the hiding is done by
        // hand on the next line.
        event->ignore();
        hide();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A click, not a direct close(), so the key takes the same path as the mouse.
            m_view->gotIt()->click();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    WelcomeView* m_view;
};

// The QPointer turns null if the window is ever destroyed, and show() then makes a new one instead
// of using a dangling pointer.
QPointer<QWidget>& welcomeWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void WelcomeWindowController::show()
{
    auto& window = welcomeWindow();
    if (!window) {
        window = new WelcomeWindow;
        // Centred on the primary screen; a screen smaller than the window shows its top left.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // 250 and 280 are half the window's size. An area of 1920 by 1080 at the origin has
            // its centre at 959, 539, giving 709, 259; one 400 wide would give -51, which is
            // raised to the left edge.
            window->move(std::max(area.left(), area.center().x() - 250), std::max(area.top(), area.center().y() - 280));
        }
    }
    platform::Platform::get<platform::OverlayWindows>().presentWindow(window);
}

QWidget* WelcomeWindowController::window()
{
    return welcomeWindow();
}
