#include "productivity/TimersStore.h"

TimersStore& TimersStore::shared()
{
    static auto* store = new TimersStore();
    return *store;
}

std::optional<QString> TimersStore::activeSummary(const QDateTime&) const
{
    return std::nullopt;
}
