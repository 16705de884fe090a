#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Shown when no mail program took a feedback draft: where to write instead, with a button that
// copies the support address, so the feedback can still be sent from any mail.
class MailFallbackNote : public QWidget {
    Q_OBJECT
public:
    MailFallbackNote(int pixelSize, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QPushButton* copyButton() const { return m_copy; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* m_label;
    QPushButton* m_copy;
    // Waits for the scroll area around the note to make room for it, to bring it into view.
    QMetaObject::Connection m_roomMade;
};
