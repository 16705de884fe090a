#pragma once

#include <QList>
#include <QWidget>
#include <optional>

class FigureLabel;

// The last thirty days of tokens as an 18-point bar chart under "Usage Trend". The caption names
// the day under the pointer, or else the last day with tokens.
class UsageTrendView : public QWidget {
    Q_OBJECT
public:
    explicit UsageTrendView(QWidget* parent = nullptr);

    // Tokens per day, oldest first, the last being today.
    void setValues(const QList<qint64>& values);
    // The bar under the pointer; none when it left the chart.
    void setHovered(std::optional<int> index);

    // The drawn days (the last 30) and each bar's rectangle in the chart's coordinates.
    const QList<qint64>& values() const { return m_values; }
    QList<QRectF> barRects() const;
    // Empty when no caption is shown.
    QString caption() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Bars;
    void sync();

    QList<qint64> m_values;
    std::optional<int> m_hovered;
    Bars* m_bars;
    FigureLabel* m_caption;
};
