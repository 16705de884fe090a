#pragma once

#include <QWidget>

class QLabel;

// The centred prompt a tab shows without access: a symbol, the message and the button that
// asks for access.
class AccessPrompt : public QWidget {
    Q_OBJECT
public:
    AccessPrompt(const QString& symbol, int minimumHeight, QWidget* button, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QLabel* message() const { return m_message; }

private:
    QLabel* m_message;
};
