#pragma once

#include <QWidget>

class AnalyticsService;
class AnalyticsStatsView;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// DataFast in the analytics tool: the form to paste a key, or once one is stored the dashboard.
class DataFastPanel : public QWidget {
    Q_OBJECT
public:
    DataFastPanel(AnalyticsService& service, QWidget* parent = nullptr);

    // Whether the dashboard (rather than the form) is on show.
    bool showsDashboard() const;
    AnalyticsStatsView* dashboard() const { return m_stats; }
    QLineEdit* keyField() const { return m_key; }
    QPushButton* connectButton() const { return m_connect; }
    QLabel* message() const { return m_message; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void connectKey();

    AnalyticsService& m_service;
    QStackedWidget* m_pages;
    AnalyticsStatsView* m_stats;
    QLabel* m_hint;
    QLineEdit* m_key;
    QPushButton* m_connect;
    QLabel* m_message;
};
