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
#include <QVBoxLayout>

CodexCard::CodexCard(AIUsageService& service, const UrlOpener& opener, QWidget* parent)
    : FiguresCard(AIProvider::codex, 4,
          { { QStringLiteral("Status"), AIProviderDisplay::kCodexStatus },
              { QStringLiteral("Dashboard"), AIProviderDisplay::kCodexDashboard } },
          opener, parent)
    , m_service(service)
{
    m_first->setObjectName(QStringLiteral("codexPrimary"));
    m_second->setObjectName(QStringLiteral("codexSecondary"));

    // The extra-usage row comes first behind "4 more".
    auto* extra = new QHBoxLayout;
    extra->setSpacing(4);
    extra->addWidget(InfoStyle::label(QStringLiteral("Extra Usage"), 11, QFont::DemiBold, Qt::white, this));
    extra->addStretch(1);
    m_credits = InfoStyle::label(QString(), 10.5, QFont::Normal, InfoStyle::textWhite(0.5), this);
    m_credits->setObjectName(QStringLiteral("codexCredits"));
    extra->addWidget(m_credits);
    moreRows()->insertLayout(0, extra);

    connect(&m_service, &AIUsageService::changed, this, &CodexCard::sync);
    sync();
}

void CodexCard::sync()
{
    const std::optional<CodexSnapshot>& codex = m_service.codex();
    setPlan(codex ? codex->plan : std::nullopt);
    setBusy(m_service.loading() && codex.has_value());

    // Until the first scan has finished nothing is known about the logs.
    const bool windows = codex && (codex->primary || codex->secondary);
    showNote(!m_service.hasData()     ? QStringLiteral("Reading logs…")
            : !m_service.codexFound() ? QStringLiteral("No Codex logs found on this computer.")
            : !windows                ? QStringLiteral("Codex logs found, but no usage figures in them yet.")
                                      : QString());
    if (!m_service.hasData() || !m_service.codexFound() || !windows)
        return;

    const QDateTime now = platform::Clock::currentTime();
    m_first->setVisible(codex->primary.has_value());
    if (codex->primary)
        m_first->set(AIUsageLogic::codexWindow(*codex->primary, true, now));
    m_second->setVisible(codex->secondary.has_value());
    if (codex->secondary)
        m_second->set(AIUsageLogic::codexWindow(*codex->secondary, false, now));

    const QList<qint64>& days = m_service.codexDays();
    const QList<double>& cost = m_service.codexDayCost();
    m_trend->setValues(days);
    m_credits->setText(QStringLiteral("$0.00 · ") + codex->credits.value_or(QStringLiteral("0")) + QStringLiteral(" credits"));
    double costSum = 0;
    for (double c : cost)
        costSum += c;
    qint64 tokenSum = 0;
    for (qint64 t : days)
        tokenSum += t;
    setDays(cost.isEmpty() ? 0 : cost.last(), days.isEmpty() ? 0 : days.last(), cost.size() >= 2 ? cost[cost.size() - 2] : 0,
        days.size() >= 2 ? days[days.size() - 2] : 0, costSum, tokenSum);
}
