#include "settings/MailFallbackNote.h"

#include "app/PaintHelpers.h"
#include "settings/FeedbackSender.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kCopy = QStringLiteral("Copy address");

} // namespace

MailFallbackNote::MailFallbackNote(int pixelSize, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = new QLabel(QStringLiteral("No mail app opened the draft. Write to ") + FeedbackSender::supportAddress()
            + QStringLiteral("."),
        this);
    m_label->setObjectName(QStringLiteral("mailFallbackText"));
    m_label->setFont(PaintHelpers::pixelFont(font(), pixelSize));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_label, 1);
    m_copy = new QPushButton(kCopy, this);
    m_copy->setObjectName(QStringLiteral("mailFallbackCopy"));
    m_copy->setFont(PaintHelpers::pixelFont(font(), pixelSize));
    m_copy->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(FeedbackSender::supportAddress());
        m_copy->setText(QStringLiteral("Copied"));
    });
}

void MailFallbackNote::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_copy->setText(kCopy);
}
