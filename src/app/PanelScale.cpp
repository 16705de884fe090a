#include "app/PanelScale.h"

namespace PanelScales {

QList<PanelScale> allCases()
{
    return { PanelScale::Small, PanelScale::Regular, PanelScale::Large };
}

QString toRaw(PanelScale scale)
{
    switch (scale) {
    case PanelScale::Small: return "small";
    case PanelScale::Regular: return "regular";
    case PanelScale::Large: return "large";
    }
    return "regular";
}

std::optional<PanelScale> fromRaw(const QString& raw)
{
    for (PanelScale s : allCases())
        if (toRaw(s) == raw)
            return s;
    return std::nullopt;
}

double factor(PanelScale scale)
{
    switch (scale) {
    case PanelScale::Small: return 0.85;
    case PanelScale::Regular: return 1.0;
    case PanelScale::Large: return 1.15;
    }
    return 1.0;
}

} // namespace PanelScales
