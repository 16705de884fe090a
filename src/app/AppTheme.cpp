#include "app/AppTheme.h"

namespace AppThemes {

QList<AppTheme> allCases()
{
    return { AppTheme::Minimal, AppTheme::Playful, AppTheme::Neon, AppTheme::Glass };
}

QString toRaw(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Minimal: return "minimal";
    case AppTheme::Playful: return "playful";
    case AppTheme::Neon: return "neon";
    case AppTheme::Glass: return "glass";
    }
    return "minimal";
}

std::optional<AppTheme> fromRaw(const QString& raw)
{
    for (AppTheme t : allCases())
        if (toRaw(t) == raw)
            return t;
    return std::nullopt;
}

QString title(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Minimal: return "Minimal";
    case AppTheme::Playful: return "Playful";
    case AppTheme::Neon: return "Neon";
    case AppTheme::Glass: return "Liquid Glass";
    }
    return {};
}

QColor borderColor(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Minimal: return QColor::fromRgbF(1, 1, 1, 0.08f);
    case AppTheme::Playful: return QColor::fromRgbF(1.0f, 0.55f, 0.3f, 0.35f);
    case AppTheme::Neon: return QColor::fromRgbF(0.25f, 1.0f, 0.55f, 0.6f);
    case AppTheme::Glass: return QColor::fromRgbF(1, 1, 1, 0.22f);
    }
    return {};
}

QColor accent(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Playful: return QColor::fromRgbF(1.0f, 0.55f, 0.3f);
    case AppTheme::Neon: return QColor::fromRgbF(0.25f, 1.0f, 0.55f);
    case AppTheme::Minimal:
    case AppTheme::Glass: return Qt::white;
    }
    return Qt::white;
}

} // namespace AppThemes
