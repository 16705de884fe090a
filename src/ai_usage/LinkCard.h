#pragma once

#include "ai_usage/AIProvider.h"
#include "ai_usage/UsageCard.h"
#include "ai_usage/UsageRows.h"

// The card of a provider that keeps usage only in the user's online account: it says so and
// links there.
class LinkCard : public UsageCard {
    Q_OBJECT
public:
    LinkCard(AIProvider provider, const UrlOpener& opener, QWidget* parent = nullptr);
};
