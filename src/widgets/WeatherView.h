#pragma once

#include "widgets/WeatherLogic.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class CapsuleTextButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class WeatherViewModel;

namespace platform {
class Defaults;
}

// The weather tool: current conditions on the left, the next hours or the week on the right;
// the access prompt or a status line while there is no report. Keeps "weather_units" and
// "weather_range".
class WeatherView : public QWidget {
    Q_OBJECT
public:
    WeatherView(WeatherViewModel& model, platform::Defaults& defaults, QWidget* parent = nullptr);

    // "09" gives "9am", "00" "12am", "13" "1pm"; a label that is no whole number stays as it is.
    static QString hourText(const QString& hour);
    // Where each day's bar starts and ends, 0 to 1, on the scale of the whole week.
    static QList<QPair<double, double>> barRanges(const QList<DayPoint>& days);
    // Fahrenheit, mph and inches: by the setting, else by the locale's measurement system.
    bool imperial() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildReportPage(QWidget* page);
    void buildPromptPage(QWidget* page);
    void sync();
    void fillHours(const WeatherReport& report);
    void fillWeek(const WeatherReport& report);

    WeatherViewModel& m_model;
    platform::Defaults& m_defaults;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_reportPage = nullptr;
    QWidget* m_promptPage = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_place = nullptr;
    QWidget* m_readings = nullptr;
    QLabel* m_outdatedNote = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_temperature = nullptr;
    QLabel* m_description = nullptr;
    QList<QLabel*> m_stats;
    CapsuleTextButton* m_hourly = nullptr;
    CapsuleTextButton* m_week = nullptr;
    CapsuleTextButton* m_unit = nullptr;
    QLabel* m_explanation = nullptr;
    CapsuleTextButton* m_access = nullptr;
    QScrollArea* m_hoursArea = nullptr;
    QHBoxLayout* m_hours = nullptr;
    QWidget* m_weekList = nullptr;
    QVBoxLayout* m_days = nullptr;
};
