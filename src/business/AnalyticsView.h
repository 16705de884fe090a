#pragma once

#include <QWidget>

class AnalyticsService;
class GoogleAnalyticsService;
class SegmentedControl;
class QVBoxLayout;
namespace platform {
class Defaults;
class Pasteboard;
}

// The analytics tool: a switch between DataFast and Google Analytics 4 (kept in
// "analytics_provider"; object name "providerPicker") and the chosen provider's panel, made fresh
// on each switch.
class AnalyticsView : public QWidget {
    Q_OBJECT
public:
    AnalyticsView(AnalyticsService& dataFast, GoogleAnalyticsService& google, platform::Defaults& defaults,
        platform::Pasteboard& pasteboard, QWidget* parent = nullptr);

private:
    void showProvider();

    AnalyticsService& m_dataFast;
    GoogleAnalyticsService& m_google;
    platform::Defaults& m_defaults;
    platform::Pasteboard& m_pasteboard;
    SegmentedControl* m_picker;
    QVBoxLayout* m_column;
    QWidget* m_panel = nullptr;
};
