#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <optional>

// A capture tab button: a symbol over a short title on a faint rounded tile, 44 high, as wide as
// its share of the row; the whole tile takes the click.
class CaptureButton : public QAbstractButton {
    Q_OBJECT
public:
    CaptureButton(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    // Symbol colour; none draws it in the text colour.
    void setTint(std::optional<QColor> tint);
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    std::optional<QColor> m_tint;
};
