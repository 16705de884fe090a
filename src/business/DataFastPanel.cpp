#include "business/DataFastPanel.h"

#include "app/ClipboardSecrets.h"
#include "business/AnalyticsCaption.h"
#include "business/AnalyticsService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kKeyPrefix = QStringLiteral("df_…");

// Blanks and tabs only: what the Connect button ignores.
bool blank(const QString& text)
{
    for (QChar ch : text)
        if (ch != u' ' && ch != u'\t')
            return false;
    return true;
}

} // namespace

DataFastPanel::DataFastPanel(AnalyticsService& service, QWidget* parent)
    : AnalyticsPanel(service, 10, parent)
    , m_service(service)
{
    QWidget* page = form()->parentWidget();
    m_hint = analyticsCaption(12, 0.6, page);
    m_hint->setWordWrap(true);
    form()->addWidget(m_hint);
    m_key = new QLineEdit(page);
    m_key->setObjectName(QStringLiteral("keyField"));
    m_key->setEchoMode(QLineEdit::Password);
    ClipboardSecrets::shared().guardKeyField(m_key);
    m_key->setPlaceholderText(kKeyPrefix);
    form()->addWidget(m_key);
    m_connect = new QPushButton(QStringLiteral("Connect DataFast"), page);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    m_connect->setCursor(Qt::PointingHandCursor);
    // Dimmed while there is nothing to connect, yet still readable.
    QPalette dimmed = m_connect->palette();
    dimmed.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgbF(1, 1, 1, 0.7f));
    m_connect->setPalette(dimmed);
    m_connect->setEnabled(false);
    form()->addWidget(m_connect, 0, Qt::AlignLeft);
    m_message = analyticsCaption(11, analyticsRed(), page);
    m_message->setObjectName(QStringLiteral("keyMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    form()->addWidget(m_message);
    form()->addStretch(1);
    dashboard()->addStretch(1);

    connect(m_key, &QLineEdit::textChanged, this, [this](const QString& text) { m_connect->setEnabled(!blank(text)); });
    connect(m_key, &QLineEdit::returnPressed, this, [this] {
        if (m_connect->isEnabled())
            connectKey();
    });
    connect(m_connect, &QPushButton::clicked, this, &DataFastPanel::connectKey);
    connect(&m_service, &AnalyticsService::keyNotSaved, this, [this] {
        m_message->setText(QStringLiteral("Couldn't save the key to your keyring."));
        m_message->show();
        render();
    });
    render();
}

void DataFastPanel::render()
{
    const bool connected = m_service.hasKey();
    if (!connected)
        m_hint->setText("Paste a read-only website API key (" + kKeyPrefix + "). "
            + (m_service.keyringAvailable() ? QStringLiteral("It stays in your login keyring.")
                                            : QStringLiteral("No keyring is running, so it is kept only until you quit.")));
    showDashboard(connected);
}

void DataFastPanel::connectKey()
{
    const QString key = m_key->text().trimmed();
    m_key->clear();
    m_message->clear();
    m_message->hide();
    m_service.storeKey(key);
    render();
}
