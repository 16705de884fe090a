#pragma once

#include <QString>

class QWidget;

// Figures kept over a failed read look the same in every tool: drawn at one lower brightness,
// with the failure said beside them and that what shows is the last read.
namespace OutdatedMark {

// How bright kept figures are drawn, against 1 for current ones.
inline constexpr double kOpacity = 0.45;

// Dims figures and everything inside it while outdated; full brightness otherwise.
void apply(QWidget* figures, bool outdated);
bool isApplied(const QWidget* figures);
// The words beside kept figures: "<failure> · Showing the last figures read".
QString note(const QString& failure);

} // namespace OutdatedMark
