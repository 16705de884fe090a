#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Defaults;
}

// Sends the typed text ("notify_draft") at once as a desktop notification titled
// "Orvinta Alert". When no notification server takes it, a line says so.
class NotificationView : public QWidget {
    Q_OBJECT
public:
    explicit NotificationView(platform::Defaults& defaults, QWidget* parent = nullptr);

    // Posts text when a notification server is there to show it, else shows the note.
    void sendNotification(const QString& text);

    QLineEdit* field() const { return m_field; }
    QPushButton* sendButton() const { return m_send; }
    QLabel* unavailableNote() const { return m_note; }

private:
    platform::Defaults& m_defaults;
    QLineEdit* m_field;
    QPushButton* m_send;
    QLabel* m_note;
};
