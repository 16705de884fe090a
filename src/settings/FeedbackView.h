#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class MailFallbackNote;
class QPlainTextEdit;
class SegmentedControl;
class WhiteCapsuleButton;
namespace platform {
class Defaults;
}

// The feedback tool: a kind, a message and an optional reply address, kept in the settings from
// keystroke to keystroke, sent as a mail draft.
class FeedbackView : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackView(platform::Defaults& defaults, QWidget* parent = nullptr);

    // The Send button's action: opens a draft, then confirms it or, when no mail program took
    // it, says where to write instead; nothing is cleared.
    void send();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    platform::Defaults& m_defaults;
    SegmentedControl* m_kind;
    QPlainTextEdit* m_message;
    QLineEdit* m_email;
    QLabel* m_opened;
    MailFallbackNote* m_failed;
    WhiteCapsuleButton* m_send;
};
