/*
 * Builds the panel's header row and the round buttons in it, which paint themselves. Data comes in
 * through the setters and clicks go out as signals: the header changes nothing by itself on a
 * click. The owner has to answer pinClicked with setPinned before the pin looks different.
 */
#include "shell/PanelHeader.h"

#include "platform/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

HeaderButton::HeaderButton(const QString& symbol, const Style& style, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_style(style)
{
    setFixedSize(style.side, style.side);
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy a click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void HeaderButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void HeaderButton::setActive(bool active)
{
    m_active = active;
    update();
}

void HeaderButton::setRotated(bool rotated)
{
    m_rotated = rotated;
    update();
}

QSize HeaderButton::sizeHint() const
{
    return { m_style.side, m_style.side };
}

void HeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    if (m_active || m_style.alwaysBacked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.12f));
        p.drawEllipse(frame);
    }
    // The glyph is nearly opaque on a disc and dimmer without one, by the same condition that
    // draws the disc.
    const QColor color = (m_active || m_style.alwaysBacked) ? QColor::fromRgbF(1, 1, 1, 0.96f) : QColor::fromRgbF(1, 1, 1, 0.55f);
    // With the origin at the centre, the rotation turns the glyph about its own middle. The disc
    // is already drawn and stays as it is. A 14-point glyph then spans -7 to 7.
    p.translate(frame.center());
    if (m_rotated)
        p.rotate(45);
    const double s = m_style.iconSize;
    platform::Icons::paint(p, QRectF(-s / 2, -s / 2, s, s), m_symbol, color);
}

PanelHeader::PanelHeader(QWidget* parent)
    : QWidget(parent)
    , m_back(new HeaderButton("chevron.left", { 26, 13, true }, this))
    , m_title(new QLabel(this))
    , m_feedback(new HeaderButton("exclamationmark.bubble", {}, this))
    , m_pin(new HeaderButton("pin", {}, this))
{
    m_back->setAccessibleName("Back");
    // A hidden widget takes no room in the layout, so the title moves to the left edge until
    // setBackVisible shows the button.
    m_back->setVisible(false);
    m_feedback->setToolTip("Send feedback");
    m_feedback->setAccessibleName("Send feedback");

    QFont f = m_title->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.86f));
    m_title->setPalette(pal);
    // Plain text keeps a title with markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setAccessibleName(QString());

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(11);
    buttons->addWidget(m_feedback);
    buttons->addWidget(m_pin);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 0);
    row->setSpacing(4);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // The stretch takes the spare width and so keeps the feedback and pin buttons at the right
    // edge.
    row->addStretch(1);
    row->addLayout(buttons);

    // Gives the pin its first glyph, tilt, tooltip and accessible name, so it has to run after
    // m_pin is created.
    setPinned(false);
    connect(m_back, &QAbstractButton::clicked, this, &PanelHeader::backClicked);
    connect(m_feedback, &QAbstractButton::clicked, this, &PanelHeader::feedbackClicked);
    connect(m_pin, &QAbstractButton::clicked, this, &PanelHeader::pinClicked);
}

void PanelHeader::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString PanelHeader::title() const
{
    return m_title->text();
}

void PanelHeader::setBackVisible(bool visible)
{
    m_back->setVisible(visible);
}

void PanelHeader::setFeedbackActive(bool active)
{
    m_feedback->setActive(active);
}

// The one place that sets the pin's look, so glyph, disc, tilt and labels agree. The label names
// what a click will do, not the present state.
void PanelHeader::setPinned(bool pinned)
{
    m_pin->setSymbol(pinned ? "pin.fill" : "pin");
    m_pin->setActive(pinned);
    m_pin->setRotated(!pinned);
    const QString label = pinned ? "Unpin panel" : "Pin panel open";
    m_pin->setToolTip(label);
    m_pin->setAccessibleName(label);
}
