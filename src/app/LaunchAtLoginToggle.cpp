#include "app/LaunchAtLoginToggle.h"

#include "app/UiFont.h"
#include "platform/LoginItem.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFont sizedFont(qreal pointSize)
{
    UiFont::ensureInstalled();
    QFont f = QApplication::font();
    f.setPointSizeF(pointSize);
    return f;
}

QLabel* caption2Label(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(sizedFont(9));
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

} // namespace

LaunchAtLoginToggle::LaunchAtLoginToggle(QWidget* parent)
    : LaunchAtLoginToggle(platform::Platform::get<platform::LoginItem>(), parent)
{
}

LaunchAtLoginToggle::LaunchAtLoginToggle(platform::LoginItem& loginItem, QWidget* parent)
    : QWidget(parent)
    , m_loginItem(loginItem)
    , m_enabled(loginItem.status() == platform::LoginItem::Status::Enabled)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    m_toggle = new QCheckBox(tr("Launch at login"), this);
    m_toggle->setFont(sizedFont(10));
    connect(m_toggle, &QCheckBox::clicked, this, &LaunchAtLoginToggle::setLaunchAtLogin);
    stack->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_approval = caption2Label(tr("Orvinta's login entry is turned off in your desktop's startup settings."),
        QColor::fromRgbF(1, 1, 1, 0.55f), this);
    stack->addWidget(m_approval);
    m_messageLabel = caption2Label(QString(), QColor::fromRgbF(1, 0, 0, 0.8f), this);
    stack->addWidget(m_messageLabel);
    refresh();
}

bool LaunchAtLoginToggle::showsApprovalText() const
{
    return !m_approval->isHidden();
}

void LaunchAtLoginToggle::setLaunchAtLogin(bool on)
{
    const auto error = on ? m_loginItem.registerItem() : m_loginItem.unregisterItem();
    m_message = error ? tr("Couldn't change it: ") + *error : QString();
    // Shows the real state afterwards, so a failed change flips the switch back.
    m_enabled = m_loginItem.status() == platform::LoginItem::Status::Enabled;
    refresh();
}

void LaunchAtLoginToggle::showEvent(QShowEvent* event)
{
    m_enabled = m_loginItem.status() == platform::LoginItem::Status::Enabled;
    refresh();
    QWidget::showEvent(event);
}

void LaunchAtLoginToggle::refresh()
{
    m_toggle->setChecked(m_enabled);
    m_approval->setHidden(m_loginItem.status() != platform::LoginItem::Status::RequiresApproval);
    m_messageLabel->setText(m_message);
    m_messageLabel->setHidden(m_message.isEmpty());
}
