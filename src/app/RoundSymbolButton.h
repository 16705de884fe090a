#pragma once

#include <QString>
#include <QToolButton>

// A symbol on a faint white circle that brightens under the pointer: the round buttons of the
// tools and the settings. Its help text, when given, is its tooltip and accessible name; a menu
// set on it opens as the button's popup mode says.
class RoundSymbolButton : public QToolButton {
public:
    struct Look {
        int diameter = 22;
        // Room between the circle's edge and the symbol.
        double inset = 5.5;
        // White's opacity for the circle at rest and under the pointer, and for the symbol.
        double fill = 0.12;
        double hoverFill = 0.2;
        double ink = 0.85;
        Qt::FocusPolicy focus = Qt::NoFocus;
    };

    RoundSymbolButton(const QString& symbol, const QString& help, const Look& look, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    Look m_look;
};
