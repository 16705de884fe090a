#include "settings/WelcomeWindowController.h"

#include <QPointer>
#include <QWidget>

namespace {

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
        window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QObject::tr("Welcome to Orvinta"));
        window->resize(560, 420);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* WelcomeWindowController::window()
{
    return welcomeWindow();
}
