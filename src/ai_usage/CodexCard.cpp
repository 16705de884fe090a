#include "ai_usage/CodexCard.h"

#include "ai_usage/AIProviderDisplay.h"
#include "ai_usage/AIUsageLogic.h"
#include "ai_usage/AIUsageService.h"
#include "ai_usage/LimitBar.h"
#include "ai_usage/UsageTrendView.h"
#include "platform/Clock.h"
#include "widgets/InfoStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using InfoStyle::textWhite;

CodexCard::CodexCard(AIUsageService& service, const UrlOpener& opener, QWidget* parent)
    : UsageCard(AIProviderDisplay::title(AIProvider::codex), AIProviderDisplay::icon(AIProvider::codex), parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("codexCard"));
    m_message = InfoStyle::label(QString(), 11, QFont::Normal, textWhite(0.5), this);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    content()->addWidget(m_message);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_primary = new LimitBar(body);
    m_primary->setObjectName(QStringLiteral("codexPrimary"));
    m_secondary = new LimitBar(body);
    m_secondary->setObjectName(QStringLiteral("codexSecondary"));
    m_trend = new UsageTrendView(body);
    column->addWidget(m_primary);
    column->addWidget(m_secondary);
    column->addWidget(m_trend);

    m_more = new QWidget(body);
    auto* more = new QVBoxLayout(m_more);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(8);
    auto* extra = new QHBoxLayout;
    extra->setSpacing(4);
    extra->addWidget(InfoStyle::label(QStringLiteral("Extra Usage"), 11, QFont::DemiBold, Qt::white, m_more));
    extra->addStretch(1);
    m_credits = InfoStyle::label(QString(), 10.5, QFont::Normal, textWhite(0.5), m_more);
    m_credits->setObjectName(QStringLiteral("codexCredits"));
    extra->addWidget(m_credits);
    more->addLayout(extra);
    m_today = new DayRow(QStringLiteral("Today"), m_more);
    m_yesterday = new DayRow(QStringLiteral("Yesterday"), m_more);
    m_month = new DayRow(QStringLiteral("Last 30 Days"), m_more);
    more->addWidget(m_today);
    more->addWidget(m_yesterday);
    more->addWidget(m_month);
    more->addWidget(linkRow({ { QStringLiteral("Status"), AIProviderDisplay::kCodexStatus },
                                { QStringLiteral("Dashboard"), AIProviderDisplay::kCodexDashboard } },
        opener, m_more));
    column->addWidget(m_more);

    m_moreButton = new MoreButton(4, body);
    m_moreButton->setObjectName(QStringLiteral("codexMore"));
    column->addWidget(m_moreButton);
    column->addStretch(1);
    m_scroll = bareScrollArea(body, this);
    content()->addWidget(m_scroll, 1);

    connect(m_moreButton, &QAbstractButton::clicked, this, &CodexCard::sync);
    connect(&m_service, &AIUsageService::changed, this, &CodexCard::sync);
    sync();
}

void CodexCard::sync()
{
    const std::optional<CodexSnapshot>& codex = m_service.codex();
    setPlan(codex ? codex->plan : std::nullopt);
    setBusy(m_service.loading() && codex.has_value());

    const bool windows = codex && (codex->primary || codex->secondary);
    if (!m_service.hasData())
        m_message->setText(QStringLiteral("Reading logs…"));
    else if (!m_service.codexFound())
        m_message->setText(QStringLiteral("No Codex logs found on this computer."));
    else
        m_message->setText(QStringLiteral("Codex logs found, but no usage figures in them yet."));
    const bool figures = m_service.hasData() && m_service.codexFound() && windows;
    m_message->setVisible(!figures);
    m_scroll->setVisible(figures);
    if (!figures)
        return;

    const QDateTime now = platform::Clock::currentTime();
    m_primary->setVisible(codex->primary.has_value());
    if (codex->primary)
        m_primary->set(AIUsageLogic::codexWindow(*codex->primary, true, now));
    m_secondary->setVisible(codex->secondary.has_value());
    if (codex->secondary)
        m_secondary->set(AIUsageLogic::codexWindow(*codex->secondary, false, now));

    const QList<qint64>& days = m_service.codexDays();
    const QList<double>& cost = m_service.codexDayCost();
    m_trend->setValues(days);
    m_credits->setText(QStringLiteral("$0.00 · ") + codex->credits.value_or(QStringLiteral("0")) + QStringLiteral(" credits"));
    m_today->set(cost.isEmpty() ? 0 : cost.last(), days.isEmpty() ? 0 : days.last());
    m_yesterday->set(cost.size() >= 2 ? cost[cost.size() - 2] : 0, days.size() >= 2 ? days[days.size() - 2] : 0);
    double costSum = 0;
    for (double c : cost)
        costSum += c;
    qint64 tokenSum = 0;
    for (qint64 t : days)
        tokenSum += t;
    m_month->set(costSum, tokenSum);
    m_more->setVisible(m_moreButton->expanded());
}
