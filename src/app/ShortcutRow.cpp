#include "app/ShortcutRow.h"

#include "app/HotKeyManager.h"
#include "app/UiFont.h"
#include "platform/GlobalHotKey.h"
#include "platform/KeyboardLayout.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "platform/SystemBeep.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont captionFont()
{
    UiFont::ensureInstalled();
    QFont f = QApplication::font();
    f.setPointSizeF(10);
    return f;
}

QFont caption2Font()
{
    UiFont::ensureInstalled();
    QFont f = QApplication::font();
    f.setPointSizeF(9);
    return f;
}

// Modifier keys on their own are not key presses of a combination: they are waited through.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The shortcut's label on a rounded plate, brighter while recording.
class Badge : public QWidget {
public:
    explicit Badge(ShortcutRow* row)
        : QWidget(row)
        , m_row(*row)
    {
        QFont f = captionFont();
        f.setStyleHint(QFont::Monospace);
        f.setFamily(QStringLiteral("monospace"));
        setFont(f);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return { fm.horizontalAdvance(m_row.badgeText()) + 16, fm.height() + 6 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill(Qt::white);
        fill.setAlphaF(m_row.recording() ? 0.25f : 0.1f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect().adjusted(8, 3, -8, -3), Qt::AlignCenter, m_row.badgeText());
    }

private:
    const ShortcutRow& m_row;
};

// A flat text button as wide as its text: the style's least width for push buttons would leave
// the plate too little of the row for a long shortcut.
class CaptionButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        return { fontMetrics().horizontalAdvance(text()) + 12, QPushButton::sizeHint().height() };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QPushButton* captionButton(QWidget* parent)
{
    auto* button = new CaptionButton(parent);
    button->setFont(captionFont());
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ShortcutRow::ShortcutRow(bool showsLabel, QWidget* parent)
    : ShortcutRow(HotKeyManager::shared(), showsLabel, parent)
{
}

ShortcutRow::ShortcutRow(HotKeyManager& manager, bool showsLabel, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_current(manager.shortcut())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    if (showsLabel) {
        auto* label = new QLabel(tr("Open shortcut"), this);
        label->setFont(captionFont());
        row->addWidget(label);
        row->addStretch();
    }
    m_badge = new Badge(this);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_changeButton = captionButton(this);
    connect(m_changeButton, &QPushButton::clicked, this, [this] {
        if (m_recording)
            stopRecording();
        else
            startRecording();
    });
    row->addWidget(m_changeButton, 0, Qt::AlignVCenter);
    m_offButton = captionButton(this);
    m_offButton->setText(tr("Off"));
    connect(m_offButton, &QPushButton::clicked, this, &ShortcutRow::turnOff);
    row->addWidget(m_offButton, 0, Qt::AlignVCenter);
    m_inUse = new QLabel(tr("Another program uses this shortcut, so it is not active."), this);
    m_inUse->setFont(caption2Font());
    m_inUse->setWordWrap(true);
    QPalette red = m_inUse->palette();
    red.setColor(QPalette::WindowText, QColor::fromRgbF(1, 0, 0, 0.8f));
    m_inUse->setPalette(red);
    column->addWidget(m_inUse);

    // Every row on screen shows the same shortcut.
    platform::NotificationHub::shared().observe(HotKeyManager::changed, this, [this] {
        m_current = m_manager.shortcut();
        refresh();
    });
    connect(&m_manager, &HotKeyManager::registrationFailedChanged, this, &ShortcutRow::refresh);
    refresh();
}

QString ShortcutRow::badgeText() const
{
    if (m_recording)
        return tr("Press a shortcut…");
    return m_current ? m_current->label : tr("Off");
}

void ShortcutRow::startRecording()
{
    m_recording = true;
    if (!m_monitor) {
        qApp->installEventFilter(this);
        m_monitor = this;
    }
    refresh();
}

void ShortcutRow::stopRecording()
{
    m_recording = false;
    if (m_monitor) {
        qApp->removeEventFilter(m_monitor);
        m_monitor = nullptr;
    }
    refresh();
}

void ShortcutRow::hideEvent(QHideEvent* event)
{
    stopRecording();
    QWidget::hideEvent(event);
}

bool ShortcutRow::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recording)
        return QWidget::eventFilter(watched, event);
    // No key typed while recording reaches any view, nor triggers a shortcut of the program.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        handleKeyDown(static_cast<const QKeyEvent&>(*event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutRow::handleKeyDown(const QKeyEvent& event)
{
    const quint32 keyCode = event.nativeScanCode();
    if (keyCode == platform::KeyCode::Escape) {
        stopRecording();
        return;
    }
    if (isModifierKey(event.key()))
        return;
    const quint32 mask = Shortcut::hotKeyModifiers(event.modifiers());
    using namespace platform::HotKeyModifier;
    if ((mask & (Super | Alt | Ctrl)) == 0) {
        platform::Platform::get<platform::SystemBeep>().beep();
        return;
    }
    const Shortcut shortcut { keyCode, mask, Shortcut::labelFor(event) };
    m_manager.setShortcut(shortcut);
    m_current = shortcut;
    stopRecording();
}

void ShortcutRow::turnOff()
{
    m_manager.turnOff();
    m_current.reset();
    refresh();
}

void ShortcutRow::refresh()
{
    m_changeButton->setText(m_recording ? tr("Cancel") : tr("Change"));
    m_offButton->setVisible(m_current && !m_recording);
    m_inUse->setVisible(m_current && !m_recording && m_manager.registrationFailed());
    m_badge->updateGeometry();
    m_badge->update();
}
