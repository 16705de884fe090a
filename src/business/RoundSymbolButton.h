#pragma once

#include <QString>
#include <QToolButton>

// A symbol on a faint circle, 22 across; its help text is its tooltip and accessible name.
class RoundSymbolButton : public QToolButton {
public:
    RoundSymbolButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};
