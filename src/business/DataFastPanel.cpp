#include "business/DataFastPanel.h"

#include "app/ClipboardSecrets.h"
#include "app/UiFont.h"
#include "business/AnalyticsCaption.h"
#include "business/AnalyticsService.h"
#include "business/AnalyticsStatsView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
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
    : QWidget(parent)
    , m_service(service)
    , m_pages(new QStackedWidget(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    auto* form = new QWidget(m_pages);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_hint = analyticsCaption(12, 0.6, form);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    m_key = new QLineEdit(form);
    m_key->setEchoMode(QLineEdit::Password);
    ClipboardSecrets::shared().guardKeyField(m_key);
    m_key->setPlaceholderText(kKeyPrefix);
    column->addWidget(m_key);
    m_connect = new QPushButton(QStringLiteral("Connect DataFast"), form);
    m_connect->setCursor(Qt::PointingHandCursor);
    // Dimmed while there is nothing to connect, yet still readable.
    QPalette dimmed = m_connect->palette();
    dimmed.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgbF(1, 1, 1, 0.7f));
    m_connect->setPalette(dimmed);
    m_connect->setEnabled(false);
    column->addWidget(m_connect, 0, Qt::AlignLeft);
    m_message = analyticsCaption(11, analyticsRed(), form);
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
    column->addStretch(1);
    m_pages->addWidget(form);

    m_stats = new AnalyticsStatsView(m_pages);
    m_pages->addWidget(m_stats);

    connect(m_key, &QLineEdit::textChanged, this, [this](const QString& text) { m_connect->setEnabled(!blank(text)); });
    connect(m_key, &QLineEdit::returnPressed, this, [this] {
        if (m_connect->isEnabled())
            connectKey();
    });
    connect(m_connect, &QPushButton::clicked, this, &DataFastPanel::connectKey);
    connect(m_stats, &AnalyticsStatsView::rangeChosen, this, [this](int days) {
        m_service.setDays(days);
        m_service.refresh();
    });
    connect(m_stats, &AnalyticsStatsView::disconnectClicked, &m_service, &AnalyticsService::clearKey);
    connect(&m_service, &AnalyticsService::changed, this, &DataFastPanel::render);
    connect(&m_service, &AnalyticsService::keyNotSaved, this, [this] {
        m_message->setText(QStringLiteral("Couldn't save the key to your keyring."));
        m_message->show();
        render();
    });
    render();
}

bool DataFastPanel::showsDashboard() const
{
    return m_pages->currentWidget() == m_stats;
}

void DataFastPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_service.start();
}

void DataFastPanel::render()
{
    const bool connected = m_service.hasKey();
    if (connected) {
        m_stats->setFigures(m_service.figures());
        m_pages->setCurrentWidget(m_stats);
    } else {
        m_hint->setText("Paste a read-only website API key (" + kKeyPrefix + "). "
            + (m_service.keyringAvailable() ? QStringLiteral("It stays in your login keyring.")
                                            : QStringLiteral("No keyring is running, so it is kept only until you quit.")));
        m_pages->setCurrentIndex(0);
    }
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
