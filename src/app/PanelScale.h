#pragma once

#include <QList>
#include <QString>
#include <optional>

// The open panel's size on one display.
enum class PanelScale { Small, Regular, Large };

namespace PanelScales {

QList<PanelScale> allCases();
QString toRaw(PanelScale scale);
// Exactly the three raw values, case-sensitive.
std::optional<PanelScale> fromRaw(const QString& raw);
// What the panel's drawn size is multiplied by.
double factor(PanelScale scale);

} // namespace PanelScales
