#pragma once

#include "business/Sale.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class RatesService;
class RevenueService;
namespace platform {
class Defaults;
}

// The store revenue tool. Without a key: a provider picker, a note, the key field and a connect
// button. With one: the chosen range's total, change, orders and best day, a freshness line,
// the bar chart with date labels and the round buttons (hide amounts, refresh, switch store,
// and a menu with the display currency, the notch pin and disconnect). Settings it writes:
// "revenue_range", "revenue_hidden", "revenue_currency", "live_activity".
class RevenueView : public QWidget {
    Q_OBJECT
public:
    RevenueView(RevenueService& service, RatesService& rates, platform::Defaults& defaults, QWidget* parent = nullptr);

    static QString displayName(RevenueProvider provider);
    static QString keyHint(RevenueProvider provider);
    // The display currencies on offer: the fixed list, then the sales' own codes that have a rate
    // (sorted); only codes that can be shown. With no rates loaded, "USD" alone.
    static QStringList currencyChoices(const QList<Sale>& sales, const QMap<QString, double>& rates, const QString& display);
    // Five bucket positions under the chart, evenly spread, rounded half away from zero.
    static QList<int> axisPositions(int count);
    // The bars of values in a width × height area, bottom-aligned, 6 wide.
    static QList<QRectF> barRects(const QList<double>& values, double width, double height);

    // The range in use: "revenue_range", any unknown value counting as the month.
    SalesRange range() const;
    bool showsDashboard() const;

    // For tests and the readability checks: the parts as they read now.
    QComboBox* providerPicker() const { return m_providerPicker; }
    QLineEdit* keyField() const { return m_keyField; }
    QPushButton* connectButton() const { return m_connect; }
    QLabel* note() const { return m_note; }
    QLabel* keyMessage() const { return m_keyMessage; }
    QString totalText() const;
    QString changeText() const;
    QString ordersText() const;
    QString bestDayText() const;
    QString statusText() const;
    QString chartTitle() const;
    QStringList axisTexts() const;
    QList<double> chartValues() const;
    QAbstractButton* chip(SalesRange range) const;
    QToolButton* hideButton() const;
    QToolButton* refreshButton() const;
    QToolButton* storeMenuButton() const;
    QToolButton* moreMenuButton() const;
    // Whether the change row reads as a rise (green, arrow up).
    bool changeRises() const { return m_changeRises; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Chip;
    class RoundButton;
    class Chart;
    class Badge;

    QWidget* buildConnect();
    QWidget* buildDashboard();
    void sync();
    void syncDashboard();
    void fillMenus(const QList<Sale>& merged);
    void askForRates();
    void connectKey();
    QString money(double amount) const;

    RevenueService& m_service;
    RatesService& m_rates;
    platform::Defaults& m_defaults;
    std::optional<QDateTime> m_ratesSeen;
    // The store the view last showed: another one's history is asked for at once.
    RevenueProvider m_shownProvider;

    QStackedLayout* m_faces = nullptr;
    QWidget* m_connectFace = nullptr;
    QWidget* m_dashboardFace = nullptr;
    QComboBox* m_providerPicker = nullptr;
    QLabel* m_note = nullptr;
    QLineEdit* m_keyField = nullptr;
    QPushButton* m_connect = nullptr;
    QLabel* m_keyMessage = nullptr;

    QList<Chip*> m_chips;
    QLabel* m_total = nullptr;
    QLabel* m_changeArrow = nullptr;
    QLabel* m_changePercent = nullptr;
    QLabel* m_changeVs = nullptr;
    QLabel* m_orders = nullptr;
    QLabel* m_bestDay = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_loadingLine = nullptr;
    QWidget* m_freshRow = nullptr;
    Badge* m_badge = nullptr;
    QLabel* m_freshness = nullptr;
    QLabel* m_chartTitle = nullptr;
    RoundButton* m_hideButton = nullptr;
    RoundButton* m_refreshButton = nullptr;
    RoundButton* m_storeButton = nullptr;
    RoundButton* m_moreButton = nullptr;
    Chart* m_chart = nullptr;
    QList<QLabel*> m_axis;
    bool m_changeRises = true;
};
