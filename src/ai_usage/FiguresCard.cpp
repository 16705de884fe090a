#include "ai_usage/FiguresCard.h"

#include "ai_usage/LimitBar.h"
#include "ai_usage/UsageTrendView.h"
#include "widgets/InfoStyle.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

FiguresCard::FiguresCard(AIProvider provider, int moreCount, const QList<AIProviderDisplay::Link>& links,
    const UrlOpener& opener, QWidget* parent)
    : UsageCard(AIProviderDisplay::title(provider), AIProviderDisplay::icon(provider), parent)
{
    const QString raw = AIProviders::toRaw(provider);
    setObjectName(raw + QStringLiteral("Card"));
    m_note = InfoStyle::label(QString(), 11, QFont::Normal, InfoStyle::textWhite(0.5), this);
    m_note->setObjectName(raw + QStringLiteral("Note"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    content()->addWidget(m_note);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_first = new LimitBar(body);
    m_second = new LimitBar(body);
    m_trend = new UsageTrendView(body);
    column->addWidget(m_first);
    column->addWidget(m_second);
    column->addWidget(m_trend);

    m_more = new QWidget(body);
    m_moreRows = new QVBoxLayout(m_more);
    m_moreRows->setContentsMargins(0, 0, 0, 0);
    m_moreRows->setSpacing(8);
    m_today = new DayRow(QStringLiteral("Today"), m_more);
    m_yesterday = new DayRow(QStringLiteral("Yesterday"), m_more);
    m_month = new DayRow(QStringLiteral("Last 30 Days"), m_more);
    m_moreRows->addWidget(m_today);
    m_moreRows->addWidget(m_yesterday);
    m_moreRows->addWidget(m_month);
    m_moreRows->addWidget(linkRow(links, opener, m_more));
    m_more->hide();
    column->addWidget(m_more);

    m_moreButton = new MoreButton(moreCount, body);
    m_moreButton->setObjectName(raw + QStringLiteral("More"));
    connect(m_moreButton, &QAbstractButton::clicked, this, [this] { m_more->setVisible(m_moreButton->expanded()); });
    column->addWidget(m_moreButton);
    column->addStretch(1);
    m_scroll = bareScrollArea(body, this);
    content()->addWidget(m_scroll, 1);
}

void FiguresCard::showNote(const QString& note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    m_scroll->setVisible(note.isEmpty());
}

void FiguresCard::setDays(double todayCost, qint64 todayTokens, double yesterdayCost, qint64 yesterdayTokens,
    double monthCost, qint64 monthTokens)
{
    m_today->set(todayCost, todayTokens);
    m_yesterday->set(yesterdayCost, yesterdayTokens);
    m_month->set(monthCost, monthTokens);
}
