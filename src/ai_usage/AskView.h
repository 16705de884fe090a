#pragma once

#include <QWidget>

class AskStore;
class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QLabel;
class QVBoxLayout;

namespace platform {
class Defaults;
}

// The "Ask Tova" chat: the model's state, the chat with suggestions while it is empty, and an
// input bar with paste, send and stop. The typed text survives restarts in "ask_draft".
class AskView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPasteLimit = 2000;

    AskView(AskStore& store, platform::Defaults& defaults, QWidget* parent = nullptr);

    static const QStringList& suggestions();

    // The draft goes to the store (even when it then refuses it) and the field empties.
    void send();
    // The clipboard's text, up to 2000 characters, replaces the draft.
    void paste();

    QString draft() const;
    // The body shown for the store's status: "checking", "unavailable" or "ready".
    QString body() const;
    QString statusText() const;

    QLineEdit* field() const { return m_field; }
    QAbstractButton* sendButton() const { return m_send; }
    QAbstractButton* stopButton() const { return m_stop; }
    QAbstractButton* pasteButton() const { return m_paste; }
    QAbstractButton* newChatButton() const { return m_newChat; }
    QAbstractButton* checkAgainButton() const { return m_checkAgain; }
    QList<QAbstractButton*> chips() const { return m_chips; }
    QScrollArea* messageArea() const { return m_scroll; }
    // The texts of the bubbles, oldest first.
    QStringList bubbleTexts() const;
    QString welcomeTitle() const;
    QString welcomeNote() const;
    // The warning under the note; empty when none shows.
    QString welcomeWarning() const;
    QString poweredBy() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Bubble;

    QWidget* buildChecking();
    QWidget* buildUnavailable();
    QWidget* buildReady();
    void syncStatus();
    void syncMessages();
    void syncButtons();
    void setDraft(const QString& text);

    AskStore& m_store;
    platform::Defaults& m_defaults;
    QStackedLayout* m_bodies = nullptr;
    QWidget* m_checking = nullptr;
    QWidget* m_unavailable = nullptr;
    QWidget* m_ready = nullptr;
    QLabel* m_checkingLabel = nullptr;
    QLabel* m_reason = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_powered = nullptr;
    QAbstractButton* m_checkAgain = nullptr;
    QStackedLayout* m_area = nullptr;
    QWidget* m_welcome = nullptr;
    QWidget* m_chat = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<Bubble*> m_bubbles;
    QAbstractButton* m_newChat = nullptr;
    QList<QAbstractButton*> m_chips;
    QAbstractButton* m_paste = nullptr;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_send = nullptr;
    QAbstractButton* m_stop = nullptr;
};
