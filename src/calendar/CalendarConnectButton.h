#pragma once

#include <QPushButton>

class CalendarAccess;

// Asks for calendar access ("Connect Calendar") or, after a refusal, asks again ("Allow
// Access"); hidden once access is granted. The view that places it decides its look.
class CalendarConnectButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr const char* kConnect = "Connect Calendar";
    static constexpr const char* kAskAgain = "Allow Access";

    explicit CalendarConnectButton(CalendarAccess& access, QWidget* parent = nullptr);

private:
    void update();

    CalendarAccess& m_access;
};
