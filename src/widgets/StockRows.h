#pragma once

#include "widgets/StockLogic.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;

// One ticker of the watch list: its name line, the day's line, price and change, and a remove
// button.
class WatchRow : public QWidget {
    Q_OBJECT
public:
    // failed says the latest reply was unusable (a quote still given is an earlier one, shown as
    // outdated) and unknown that the service does not know the ticker.
    WatchRow(const QString& ticker, const std::optional<StockQuote>& quote, bool failed, bool unknown,
        QWidget* parent = nullptr);

    // Green for a rise or no change (and without a quote), red for a fall.
    static QColor rowColor(const std::optional<StockQuote>& quote);

signals:
    void removeRequested(const QString& ticker);
};

// One search result; clicking anywhere on it adds its ticker.
class ResultRow : public QAbstractButton {
    Q_OBJECT
public:
    ResultRow(const StockLogic::Match& match, bool listed, QWidget* parent = nullptr);
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
};
