#pragma once

class QWidget;

// The welcome window: made on first use and reused.
class WelcomeWindowController {
public:
    // Shows the window in front.
    static void show();
    // The window once shown, else null.
    static QWidget* window();
};
