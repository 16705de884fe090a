#include "calendar/CalendarConnectButton.h"

#include "calendar/CalendarAccess.h"
#include "calendar/CalendarStyle.h"

CalendarConnectButton::CalendarConnectButton(CalendarAccess& access, QWidget* parent)
    : QPushButton(parent)
    , m_access(access)
{
    setFont(PaintHelpers::pixelFont(font(), CalendarStyle::kCaption));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_access.state() == CalendarAccess::State::denied)
            m_access.openPrivacySettings();
        else if (m_access.state() == CalendarAccess::State::notDetermined)
            m_access.request();
    });
    connect(&m_access, &CalendarAccess::stateChanged, this, &CalendarConnectButton::update);
    update();
}

void CalendarConnectButton::update()
{
    const auto state = m_access.state();
    setText(QString::fromLatin1(state == CalendarAccess::State::denied ? kAskAgain : kConnect));
    // A button without a parent yet must not turn into a window of its own.
    if (state == CalendarAccess::State::authorized)
        hide();
    else if (!isWindow())
        show();
}
