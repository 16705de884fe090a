#include "calendar/AccessPrompt.h"

#include "calendar/CalendarStyle.h"
#include "platform/Icons.h"

#include <QLabel>
#include <QVBoxLayout>

AccessPrompt::AccessPrompt(const QString& symbol, int minimumHeight, QWidget* button, QWidget* parent)
    : QWidget(parent)
    , m_message(CalendarStyle::label(QString(), CalendarStyle::kCaption, QFont::Normal, 0.6, this))
{
    setMinimumHeight(minimumHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = new QLabel(this);
    // "Title 2" size.
    icon->setPixmap(platform::Icons::pixmap(symbol, 22, PaintHelpers::white(0.5), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    button->setParent(this);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void AccessPrompt::setMessage(const QString& message)
{
    m_message->setText(message);
}
