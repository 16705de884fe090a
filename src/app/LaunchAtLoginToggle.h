#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace platform {
class LoginItem;
}

// A switch that makes the program start at login, with the reason when a change fails.
class LaunchAtLoginToggle : public QWidget {
    Q_OBJECT
public:
    explicit LaunchAtLoginToggle(QWidget* parent = nullptr);
    LaunchAtLoginToggle(platform::LoginItem& loginItem, QWidget* parent = nullptr);

    bool enabled() const { return m_enabled; }
    const QString& message() const { return m_message; }
    bool showsApprovalText() const;

    // The user switched the toggle to on.
    void setLaunchAtLogin(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    platform::LoginItem& m_loginItem;
    bool m_enabled = false;
    QString m_message;

    QCheckBox* m_toggle = nullptr;
    QLabel* m_approval = nullptr;
    QLabel* m_messageLabel = nullptr;
};
