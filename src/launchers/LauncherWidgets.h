#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The small pieces the launcher tools (links, shortcuts, emoji) are built from.
namespace LauncherWidgets {

// A plain button that draws one symbol; tooltip and accessible name as given.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, int glyphSize, const QColor& color, const QString& tip, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_glyph;
    QColor m_color;
};

// A label that shows its text as written, never as markup (names, hosts and paths come from
// outside), in the UI font at a pixel size, white at an opacity.
QLabel* caption(const QString& text, int pixelSize, double opacity, QWidget* parent, QFont::Weight weight = QFont::Normal);

// The rounded search bar: a magnifier and a borderless field, white 0.07 behind them. Extra
// controls go into the returned bar's layout (a QHBoxLayout) after the field.
struct SearchBar {
    QWidget* bar;
    QLineEdit* field;
};
SearchBar searchBar(const QString& placeholder, int height, double radius, int fieldPixelSize, QWidget* parent);

} // namespace LauncherWidgets
