#include "panel/NotificationView.h"

#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kDraftKey = QStringLiteral("notify_draft");
}

NotificationView::NotificationView(platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Notify..."));
    m_field->setText(m_defaults.stringValue(kDraftKey, QString()));
    row->addWidget(m_field);
    m_send = new QPushButton(QStringLiteral("Send"), this);
    row->addWidget(m_send);
    column->addLayout(row);
    m_note = new QLabel(QStringLiteral("Notifications unavailable"), this);
    m_note->hide();
    column->addWidget(m_note);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_defaults.setString(kDraftKey, text); });
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key != kDraftKey)
            return;
        const QString text = m_defaults.stringValue(kDraftKey, QString());
        if (m_field->text() != text)
            m_field->setText(text);
    });
    // Return in the field sends nothing: only the button does.
    connect(m_send, &QPushButton::clicked, this, [this] { sendNotification(m_field->text()); });
}

void NotificationView::sendNotification(const QString& text)
{
    platform::Platform::get<platform::LocalNotifications>().post(QStringLiteral("Orvinta Alert"), text, this,
        [this](bool shown) { m_note->setVisible(!shown); });
}
