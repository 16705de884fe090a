#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The four looks of the panel and the pill.
enum class AppTheme { Minimal, Playful, Neon, Glass };

namespace AppThemes {

QList<AppTheme> allCases();
QString toRaw(AppTheme theme);
// Exactly the four raw values, case-sensitive.
std::optional<AppTheme> fromRaw(const QString& raw);
QString title(AppTheme theme);
// The thin outline around the open panel.
QColor borderColor(AppTheme theme);
// The accent used by the panel's tint, the tab bar and the pill's blink.
QColor accent(AppTheme theme);

} // namespace AppThemes
