#include "ai_usage/LinkCard.h"

#include "ai_usage/AIProviderDisplay.h"
#include "widgets/InfoStyle.h"

#include <QLabel>
#include <QVBoxLayout>

LinkCard::LinkCard(AIProvider provider, const UrlOpener& opener, QWidget* parent)
    : UsageCard(AIProviderDisplay::title(provider), AIProviderDisplay::icon(provider), parent)
{
    setObjectName(AIProviders::toRaw(provider) + QStringLiteral("Card"));
    const QString title = AIProviderDisplay::title(provider);
    auto* note = InfoStyle::label(title + QStringLiteral(" keeps usage in your ") + title + QStringLiteral(" account."),
        10.5, QFont::Normal, InfoStyle::textWhite(0.5), this);
    note->setWordWrap(true);
    content()->addWidget(note);
    content()->addWidget(linkRow(AIProviderDisplay::links(provider), opener, this));
    content()->addStretch(1);
}
