/*
 * Declares a card that pairs one owned model with the widgets showing its figures. The constructor
 * creates the widgets, show and hide events run and halt the model, and a private refresh carries
 * the figures across. The accessors hand out the card's own widgets, which live no longer than the
 * card.
 */
#pragma once

#include <QWidget>
#include <memory>

class PercentBar;
class QLabel;
class Sparkline;
class SystemStatsViewModel;

// The system monitor card: processor, memory, disk, network and battery rows, refreshed every
// 1.5 s while it is on screen. The card owns its model.
class SystemMonitorView : public QWidget {
    Q_OBJECT
public:
    explicit SystemMonitorView(std::unique_ptr<SystemStatsViewModel> model, QWidget* parent = nullptr);
    ~SystemMonitorView() override;

    // Dereferences without a check, so the card must be constructed with a non-null model. The
    // reference is valid as long as the card.
    SystemStatsViewModel& model() const { return *m_model; }

    // Parts the tests look at.
    PercentBar* cpuBar() const { return m_cpuBar; }
    PercentBar* memoryBar() const { return m_memBar; }
    PercentBar* diskBar() const { return m_diskBar; }
    PercentBar* batteryBar() const { return m_batteryBar; }
    QLabel* cpuValue() const { return m_cpuValue; }
    QLabel* memoryValue() const { return m_memValue; }
    QLabel* diskValue() const { return m_diskValue; }
    QLabel* downValue() const { return m_downValue; }
    QLabel* upValue() const { return m_upValue; }
    QLabel* batteryValue() const { return m_batteryValue; }
    QLabel* healthValue() const { return m_health; }
    QLabel* batterySymbol() const { return m_batterySymbol; }
    QLabel* chargingSymbol() const { return m_bolt; }
    QWidget* batteryRow() const { return m_batteryRow; }
    QWidget* noBatteryRow() const { return m_noBatteryRow; }
    Sparkline* downLine() const { return m_downLine; }
    Sparkline* upLine() const { return m_upLine; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Connected to the model's changed signal, and also called once by the constructor.
    void refresh();

    std::unique_ptr<SystemStatsViewModel> m_model;
    // These pointers have no initial values; the constructor must set each one before its first
    // refresh. The widgets are deleted through Qt's parent ownership, not here.
    PercentBar* m_cpuBar;
    PercentBar* m_memBar;
    PercentBar* m_diskBar;
    PercentBar* m_batteryBar;
    QLabel* m_cpuValue;
    QLabel* m_memValue;
    QLabel* m_diskValue;
    QLabel* m_downValue;
    QLabel* m_upValue;
    QLabel* m_batteryValue;
    QLabel* m_health;
    QLabel* m_batterySymbol;
    QLabel* m_bolt;
    // After a refresh exactly one of these two rows is left unhidden.
    QWidget* m_batteryRow;
    QWidget* m_noBatteryRow;
    Sparkline* m_downLine;
    Sparkline* m_upLine;
};
