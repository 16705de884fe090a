#pragma once

class QWidget;

// The welcome window: made on first show and kept for the life of the program; closing it only
// hides it. Every close, by its buttons or the title bar, records "welcome_shown".
class WelcomeWindowController {
public:
    // Makes the window on the first call, then brings it to the front as the active window.
    static void show();
    // The window once shown, else null.
    static QWidget* window();
};
