#pragma once

#include <QString>

class QWidget;
class ThemeManager;
class TileStyle;

// The tile shown in place of a volume or brightness slider that has nothing to control: the
// symbol and a caption in white 0.55, inset 12, on the themed tile at 0.1 with radius 8.
TileStyle* makeSystemLevelNotice(ThemeManager& themes, const QString& symbol, const QString& text, QWidget* parent);
