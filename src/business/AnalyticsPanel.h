#pragma once

#include <QWidget>

class AnalyticsSource;
class AnalyticsStatsView;
class QStackedWidget;
class QVBoxLayout;

// One provider in the analytics tool: its set-up form until it is connected, then the dashboard
// of its figures. Showing the panel starts the provider's refresh; the dashboard's range picker
// and Disconnect act on the provider. The pages carry the object names "form" and "dashboard".
class AnalyticsPanel : public QWidget {
    Q_OBJECT
protected:
    // spacing: between the rows of the form and of the dashboard.
    AnalyticsPanel(AnalyticsSource& source, int spacing, QWidget* parent);

    // The form's column, for the provider's own rows.
    QVBoxLayout* form() const { return m_form; }
    // The dashboard's column, for rows under the figures.
    QVBoxLayout* dashboard() const { return m_dashboard; }
    // The dashboard with the provider's latest figures, or the form.
    void showDashboard(bool shown);
    bool showsDashboard() const;
    // Draws the provider's state again; runs whenever it changes.
    virtual void render() = 0;

    void showEvent(QShowEvent* event) override;

private:
    AnalyticsSource& m_source;
    QStackedWidget* m_pages;
    QVBoxLayout* m_form;
    QVBoxLayout* m_dashboard;
    AnalyticsStatsView* m_stats;
};
