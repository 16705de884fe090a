#include "ai_usage/ClaudeCard.h"

#include "ai_usage/AIProviderDisplay.h"
#include "ai_usage/AIUsageLogic.h"
#include "ai_usage/ClaudeUsageService.h"
#include "ai_usage/LimitBar.h"
#include "ai_usage/UsageTrendView.h"
#include "app/UiFont.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "widgets/InfoStyle.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <numeric>

using InfoStyle::textWhite;

namespace {

const QString kPlan = QStringLiteral("claude_plan");
const QString kSessionRef = QStringLiteral("claude_session_ref");
const QString kWeekRef = QStringLiteral("claude_week_ref");
const QString kWeekAnchor = QStringLiteral("claude_week_anchor");
const QString kWeekPending = QStringLiteral("claude_week_pct_pending");

QLineEdit* percentField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(UiFont::font(11));
    field->setFixedWidth(74);
    return field;
}

QPushButton* smallButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(UiFont::font(11));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

ClaudeCard::ClaudeCard(ClaudeUsageService& service, platform::Defaults& defaults, UrlOpener opener, QWidget* parent)
    : FiguresCard(AIProvider::claude, 3,
          { { QStringLiteral("Status"), AIProviderDisplay::kClaudeStatus },
              { QStringLiteral("Dashboard"), AIProviderDisplay::kClaudeDashboard } },
          opener, parent)
    , m_service(service)
    , m_defaults(defaults)
{
    setToolTip(QStringLiteral("Estimated from your Claude Code logs: this window against your busiest one in the last "
                              "few weeks. Anthropic doesn't publish each plan's exact limits; the reset times are exact."));
    m_first->setObjectName(QStringLiteral("claudeSession"));
    m_second->setObjectName(QStringLiteral("claudeWeekly"));

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("matchUsage"));
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 2, 0, 0);
    formColumn->setSpacing(5);
    formColumn->addWidget(InfoStyle::label(QStringLiteral("Match Claude Code's /usage"), 11, QFont::DemiBold, Qt::white, form));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(6);
    m_sessionPct = percentField(QStringLiteral("Session %"), form);
    m_sessionPct->setObjectName(QStringLiteral("sessionPct"));
    m_weekPct = percentField(QStringLiteral("Weekly %"), form);
    m_weekPct->setObjectName(QStringLiteral("weekPct"));
    fields->addWidget(m_sessionPct);
    fields->addWidget(m_weekPct);
    fields->addStretch(1);
    formColumn->addLayout(fields);
    auto* resets = new QHBoxLayout;
    resets->setSpacing(4);
    resets->addWidget(InfoStyle::label(QStringLiteral("Week resets"), 10.5, QFont::Normal, textWhite(0.5), form));
    m_weekReset = new QDateTimeEdit(platform::Clock::currentTime().addSecs(172800).toLocalTime(), form);
    m_weekReset->setObjectName(QStringLiteral("weekReset"));
    m_weekReset->setDisplayFormat(QStringLiteral("d MMM HH:mm"));
    m_weekReset->setCalendarPopup(true);
    m_weekReset->setFont(UiFont::font(11));
    m_weekReset->setAccessibleName(QStringLiteral("Week resets"));
    resets->addWidget(m_weekReset, 1);
    formColumn->addLayout(resets);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* save = smallButton(QStringLiteral("Save"), form);
    save->setObjectName(QStringLiteral("saveMatch"));
    m_reset = smallButton(QStringLiteral("Reset"), form);
    m_reset->setObjectName(QStringLiteral("resetMatch"));
    buttons->addWidget(save);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    formColumn->addLayout(buttons);
    moreRows()->addWidget(form);

    connect(save, &QPushButton::clicked, this, &ClaudeCard::saveMatch);
    connect(m_reset, &QPushButton::clicked, this, &ClaudeCard::resetMatch);
    connect(&m_service, &ClaudeUsageService::changed, this, &ClaudeCard::sync);
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kPlan || key == kSessionRef || key == kWeekRef || key == kWeekAnchor)
            sync();
    });
    sync();
}

bool ClaudeCard::calibrated() const
{
    return m_defaults.doubleValue(kSessionRef, 0) > 0 || m_defaults.doubleValue(kWeekRef, 0) > 0
        || m_defaults.doubleValue(kWeekAnchor, 0) > 0;
}

void ClaudeCard::saveMatch()
{
    const ClaudeStats stats = m_service.stats();
    if (const auto s = AIUsageLogic::typedPercent(m_sessionPct->text()); s && *s > 0 && stats.session && stats.session->used > 0)
        m_defaults.setDouble(kSessionRef, stats.session->used / (*s / 100.0));
    m_defaults.setDouble(kWeekAnchor, double(m_weekReset->dateTime().toMSecsSinceEpoch()) / 1000.0);
    if (const auto w = AIUsageLogic::typedPercent(m_weekPct->text()); w && *w > 0)
        m_defaults.setDouble(kWeekPending, *w);
    m_sessionPct->clear();
    m_weekPct->clear();
    m_service.rescan();
}

void ClaudeCard::resetMatch()
{
    m_defaults.setDouble(kSessionRef, 0);
    m_defaults.setDouble(kWeekRef, 0);
    m_defaults.setDouble(kWeekAnchor, 0);
    m_service.rescan();
}

void ClaudeCard::sync()
{
    const bool isCalibrated = calibrated();
    setPlan(m_defaults.stringValue(kPlan, QString()));
    setStatus(isCalibrated ? std::nullopt : std::optional(QStringLiteral("Estimated")));
    setBusy(m_service.loading() && m_service.hasData());
    m_reset->setVisible(isCalibrated);

    showNote(!m_service.found()   ? QStringLiteral("No Claude Code logs found.")
            : !m_service.hasData() ? QStringLiteral("Reading logs…")
                                   : QString());

    const ClaudeStats& s = m_service.stats();
    const QDateTime now = platform::Clock::currentTime();
    m_first->set(AIUsageLogic::claudeWindow(QStringLiteral("Session"), s.session, now));
    m_second->set(AIUsageLogic::claudeWindow(QStringLiteral("Weekly"), s.weekly, now));
    m_trend->setValues(s.dayAllTokens ? *s.dayAllTokens : s.dayTokens.value_or(QList<qint64>()));

    const QList<qint64> all = s.dayAllTokens.value_or(QList<qint64>());
    const QList<double> cost = s.dayCost.value_or(QList<double>());
    const QList<qint64> last30 = all.size() > 30 ? all.mid(all.size() - 30) : all;
    setDays(s.costToday.value_or(0), all.isEmpty() ? s.tokensToday : all.last(), cost.size() >= 2 ? cost[cost.size() - 2] : 0,
        all.size() >= 2 ? all[all.size() - 2] : 0, s.cost30.value_or(0),
        std::accumulate(last30.begin(), last30.end(), qint64(0)));
}
