#pragma once

#include <QWidget>

class QLabel;

// One row of a settings page: the setting's name with a wrapping explanation under it, and its
// control at the trailing edge.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(const QString& title, const QString& detail, QWidget* control, QWidget* parent = nullptr);

    QWidget* control() const { return m_control; }

private:
    QWidget* m_control;
};
