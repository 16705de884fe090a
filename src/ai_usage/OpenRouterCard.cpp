#include "ai_usage/OpenRouterCard.h"

#include "ai_usage/AIProviderDisplay.h"
#include "ai_usage/AIUsageLogic.h"
#include "ai_usage/LimitBar.h"
#include "ai_usage/OpenRouterUsageService.h"
#include "app/ClipboardSecrets.h"
#include "app/OutdatedMark.h"
#include "app/UiFont.h"
#include "widgets/InfoStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

using InfoStyle::textWhite;

OpenRouterCard::OpenRouterCard(OpenRouterUsageService& service, const UrlOpener& opener, QWidget* parent)
    : UsageCard(AIProviderDisplay::title(AIProvider::openrouter), AIProviderDisplay::icon(AIProvider::openrouter), parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("openrouterCard"));

    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("connectForm"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    m_intro = InfoStyle::label(QStringLiteral("Paste an OpenRouter key to see what it has spent."), 10.5, QFont::Normal,
        textWhite(0.5), m_form);
    m_intro->setWordWrap(true);
    form->addWidget(m_intro);
    m_key = new QLineEdit(m_form);
    m_key->setObjectName(QStringLiteral("keyField"));
    m_key->setEchoMode(QLineEdit::Password);
    ClipboardSecrets::shared().guardKeyField(m_key);
    m_key->setFont(UiFont::font(11));
    m_key->setPlaceholderText(AIProviderDisplay::kOpenRouterKeyPrefix + QStringLiteral("…"));
    m_key->setAccessibleName(QStringLiteral("OpenRouter key"));
    form->addWidget(m_key);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_connect = new QPushButton(QStringLiteral("Connect"), m_form);
    m_connect->setObjectName(QStringLiteral("connectKey"));
    m_connect->setFont(UiFont::font(11));
    m_connect->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_connect);
    buttons->addStretch(1);
    buttons->addWidget(new LinkButton(QStringLiteral("Get a key"), AIProviderDisplay::kOpenRouterKeys, opener, m_form));
    form->addLayout(buttons);
    // Why the last key was not taken, in the intro's room: the card has none for both.
    m_formMessage = InfoStyle::label(QString(), 10.5, QFont::Normal, textWhite(0.5), m_form);
    m_formMessage->setObjectName(QStringLiteral("openRouterFormMessage"));
    m_formMessage->setWordWrap(true);
    form->addWidget(m_formMessage);
    form->addStretch(1);
    content()->addWidget(m_form, 1);

    m_message = InfoStyle::label(QString(), 11, QFont::Normal, textWhite(0.5), this);
    m_message->setObjectName(QStringLiteral("openRouterMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    content()->addWidget(m_message);

    m_figures = new QWidget(this);
    auto* column = new QVBoxLayout(m_figures);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_credits = new LimitBar(m_figures);
    m_credits->setObjectName(QStringLiteral("openRouterCredits"));
    m_spent = new ValueLine(m_figures);
    m_spent->setObjectName(QStringLiteral("openRouterSpent"));
    m_today = new ValueLine(m_figures);
    m_today->setObjectName(QStringLiteral("openRouterToday"));
    column->addWidget(m_credits);
    column->addWidget(m_spent);
    column->addWidget(m_today);
    column->addWidget(linkRow(AIProviderDisplay::links(AIProvider::openrouter), opener, m_figures));
    column->addStretch(1);
    content()->addWidget(m_figures, 1);

    content()->addStretch(1);

    connect(m_key, &QLineEdit::textChanged, this, [this] { m_connect->setEnabled(!m_key->text().trimmed().isEmpty()); });
    connect(m_connect, &QPushButton::clicked, this, &OpenRouterCard::connectKey);
    connect(m_key, &QLineEdit::returnPressed, this, &OpenRouterCard::connectKey);
    connect(&m_service, &OpenRouterUsageService::changed, this, &OpenRouterCard::sync);
    m_connect->setEnabled(false);
    sync();
}

void OpenRouterCard::connectKey()
{
    if (m_key->text().trimmed().isEmpty())
        return;
    const QString key = m_key->text();
    m_key->clear();
    m_service.connect(key);
}

void OpenRouterCard::sync()
{
    const std::optional<OpenRouterKeyInfo>& info = m_service.info();
    setPlan(info && info->freeTier ? std::optional(QStringLiteral("Free")) : std::nullopt);
    setBusy(m_service.loading() && info.has_value());

    const bool hasKey = m_service.hasKey();
    const std::optional<QString>& error = m_service.error();
    // A refused key's figures are no longer its own: the refusal stands in their place.
    const bool rejected = hasKey && info && m_service.keyRejected();
    m_form->setVisible(!hasKey);
    m_intro->setVisible(!error);
    m_formMessage->setVisible(error.has_value());
    m_formMessage->setText(error.value_or(QString()));
    // With a key, what stands in for the figures until they come, or for a refused key's.
    m_message->setVisible(hasKey && (!info || rejected));
    m_message->setText(error.value_or(QStringLiteral("Loading…")));
    m_figures->setVisible(hasKey && info && !rejected);
    // Figures kept over a failed fetch are dimmed and marked, with the failure on hover.
    const bool outdated = hasKey && info && !rejected && error;
    for (QWidget* figures : std::initializer_list<QWidget*> { m_credits, m_spent, m_today })
        OutdatedMark::apply(figures, outdated);
    // Without a keyring the key lives in memory only; the header says so until the program quits.
    const bool notSaved = hasKey && m_service.keyNotSaved();
    setStatus(outdated ? std::optional(QStringLiteral("Outdated"))
            : notSaved ? std::optional(QStringLiteral("Not saved"))
                       : std::nullopt);
    QStringList tips;
    if (outdated)
        tips << OutdatedMark::note(*error);
    if (notSaved)
        tips << QStringLiteral("There is no keyring to save the key in, so it is kept only until Orvinta quits.");
    setToolTip(tips.join(u'\n'));
    if (!hasKey || !info || rejected)
        return;

    const auto money = AIUsageLogic::money;
    // An amount the reply did not give is not read as nothing spent.
    const auto amount = [&](const std::optional<double>& value) { return value ? money(*value) : QStringLiteral("—"); };
    if (info->limit && *info->limit > 0) {
        AIUsageLogic::BarFigures bar;
        bar.title = QStringLiteral("Credits");
        bar.percent = AIUsageLogic::clampedPercent(info->usage / *info->limit * 100.0);
        bar.footLeft = money(info->usage) + QStringLiteral(" of ") + money(*info->limit);
        m_credits->set(bar);
        m_credits->show();
        m_spent->hide();
    } else {
        m_spent->set(QStringLiteral("Spent"), money(info->usage), QStringLiteral("No spending limit on this key"));
        m_spent->show();
        m_credits->hide();
    }
    m_today->set(QStringLiteral("Today"), amount(info->daily),
        QStringLiteral("This week ") + amount(info->weekly) + QStringLiteral(" · month ") + amount(info->monthly));
}
