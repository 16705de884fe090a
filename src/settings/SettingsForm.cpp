#include "settings/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace SettingsForm {

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

void setTextAlpha(QWidget* w, double alpha)
{
    QPalette p = w->palette();
    // The panel always draws light text on its dark surface.
    p.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, float(alpha)));
    w->setPalette(p);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font(11));
    label->setWordWrap(true);
    // Its height follows the width it is given: without that, the lines are counted for a guessed
    // width and a long caption loses its first and last.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    setTextAlpha(label, 0.55);
    return label;
}

QCheckBox* toggle(QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

QComboBox* picker(int width, const QStringList& choices, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(choices);
    combo->setFixedWidth(width);
    combo->setCursor(Qt::PointingHandCursor);
    return combo;
}

Page::Page(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(20, 8, 20, 20);
    m_layout->setSpacing(6);
}

QVBoxLayout* Page::addSection(const QString& header)
{
    if (m_layout->count() > 0)
        m_layout->addSpacing(10);
    if (!header.isEmpty()) {
        auto* label = new QLabel(header, this);
        label->setFont(SettingsForm::font(12, QFont::DemiBold));
        setTextAlpha(label, 0.55);
        label->setContentsMargins(8, 0, 0, 0);
        m_layout->addWidget(label);
    }
    auto* box = new SectionBox(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(8);
    m_layout->addWidget(box);
    return rows;
}

void Page::addFooter(QWidget* footer)
{
    footer->setParent(this);
    m_layout->addWidget(footer);
}

void Page::finish()
{
    m_layout->addStretch(1);
}

SectionBox::SectionBox(QWidget* parent)
    : QWidget(parent)
{
}

void SectionBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace SettingsForm
