#pragma once

#include <QAbstractButton>

// The panel's main call to action: black text (and an optional trailing symbol) on a white
// capsule; drawn at 0.4 opacity while disabled.
class WhiteCapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    WhiteCapsuleButton(const QString& text, int pixelSize, int padX, int padY, QWidget* parent = nullptr);

    // A symbol after the text, 6 px apart, at the given size.
    void setTrailingSymbol(const QString& symbol, int size);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_padX;
    int m_padY;
    QString m_symbol;
    int m_symbolSize = 0;
};
