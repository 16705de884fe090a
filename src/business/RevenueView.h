#pragma once

#include "business/Sale.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedLayout;
class RatesService;
class RevenueService;
class RoundSymbolButton;
class SalesBarChart;
class SalesRangeChip;
class StoreBadge;
namespace platform {
class Defaults;
}

// The store revenue tool. Without a key: a provider picker, a note, the key field and a connect
// button. With one: the chosen range's total, change, orders and best day, a freshness line,
// the bar chart with date labels and the round buttons (hide amounts, refresh, switch store,
// and a menu with the display currency, the notch pin and disconnect). Settings it writes:
// "revenue_range", "revenue_hidden", "revenue_currency", "live_activity". Its parts carry object
// names (the connect form's "providerPicker", "note", "keyField", "connectButton", "keyMessage";
// the dashboard's "<range>Chip", "total", "changeArrow", "changePercent", "changeVs", "orders",
// "bestDay", "error", "loadingLine", "freshRow", "badge", "freshness", "chartTitle", "hideButton",
// "refreshButton", "storeButton", "moreButton", "chart" and "axis0" to "axis4").
class RevenueView : public QWidget {
    Q_OBJECT
public:
    RevenueView(RevenueService& service, RatesService& rates, platform::Defaults& defaults, QWidget* parent = nullptr);

    static QString displayName(RevenueProvider provider);
    static QString keyHint(RevenueProvider provider);

    // The range in use: "revenue_range", any unknown value counting as the month.
    SalesRange range() const;
    bool showsDashboard() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildConnect();
    QWidget* buildDashboard();
    void sync();
    void syncDashboard();
    // The change row: against the previous period, or why there is no comparison.
    void showChange(const SalesSummary& summary, SalesRange chosen, bool converting);
    void fillStoreMenu();
    void fillMoreMenu();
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

    QList<SalesRangeChip*> m_chips;
    QWidget* m_figures = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_changeArrow = nullptr;
    QLabel* m_changePercent = nullptr;
    QLabel* m_changeVs = nullptr;
    QLabel* m_orders = nullptr;
    QLabel* m_bestDay = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_loadingLine = nullptr;
    QWidget* m_freshRow = nullptr;
    StoreBadge* m_badge = nullptr;
    QLabel* m_freshness = nullptr;
    QLabel* m_chartTitle = nullptr;
    RoundSymbolButton* m_hideButton = nullptr;
    RoundSymbolButton* m_storeButton = nullptr;
    RoundSymbolButton* m_moreButton = nullptr;
    QMenu* m_currencies = nullptr;
    SalesBarChart* m_chart = nullptr;
    QList<QLabel*> m_axis;
};
