/*
 * Stores the text as it was set and derives the shown text from it again on each change of text,
 * size or font, so a label that grows gets its hidden words back.
 */
#include "widgets/ElidingLabel.h"

#include <QFontMetrics>
#include <QEvent>
#include <QResizeEvent>

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    // With the horizontal hint ignored, a long text cannot widen the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::setFullText(const QString& text)
{
    if (text == m_full && !text.isEmpty())
        return;
    m_full = text;
    elide();
}

QSize ElidingLabel::minimumSizeHint() const
{
    return { 0, QLabel::minimumSizeHint().height() };
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidingLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width()));
}
