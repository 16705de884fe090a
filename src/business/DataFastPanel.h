#pragma once

#include "business/AnalyticsPanel.h"

class AnalyticsService;
class QLabel;
class QLineEdit;
class QPushButton;

// DataFast in the analytics tool: the form to paste a key ("keyField", "connectButton", and
// "keyMessage" for a key the keyring refused), or once one is stored the dashboard.
class DataFastPanel : public AnalyticsPanel {
    Q_OBJECT
public:
    DataFastPanel(AnalyticsService& service, QWidget* parent = nullptr);

private:
    void render() override;
    void connectKey();

    AnalyticsService& m_service;
    QLabel* m_hint;
    QLineEdit* m_key;
    QPushButton* m_connect;
    QLabel* m_message;
};
