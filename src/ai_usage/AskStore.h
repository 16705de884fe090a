#pragma once

#include "app/AnswerGate.h"
#include "platform/LanguageModel.h"
#include "widgets/CurrencyQuery.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class RatesService;

// The chat behind "Ask Tova". Currency questions are answered from the exchange rates; all
// else goes to the local language model, whose answer streams into the last message. The
// chat lives in memory only. Main thread only.
class AskStore : public QObject {
    Q_OBJECT
public:
    struct ChatMessage {
        enum class Role { user, assistant };
        QUuid id;
        Role role = Role::user;
        QString text;
        bool operator==(const ChatMessage&) const = default;
    };
    struct Status {
        enum class Kind { checking, ready, unavailable };
        Kind kind = Kind::checking;
        // What to tell the user while unavailable.
        QString reason;
        bool operator==(const Status&) const = default;
    };

    static const QString& persona();

    AskStore(RatesService& rates, platform::LanguageModel& model, QObject* parent = nullptr);
    ~AskStore() override;
    static AskStore& shared();

    const QList<ChatMessage>& messages() const { return m_messages; }
    bool busy() const { return m_busy; }
    const Status& status() const { return m_status; }
    // The model answering, once a check found it.
    const QString& modelName() const { return m_modelName; }
    // Where questions go, for telling the user.
    QUrl modelAddress() const { return m_model.address(); }

    // Asks the model server again; the status changes when it answers.
    void refreshStatus();
    void newChat();
    // Takes a question; nothing happens while busy, unavailable, or for blank text.
    void send(const QString& text);
    // Stops the answer being written, keeping what arrived (or "(stopped)" when nothing did).
    void stop();

signals:
    void messagesChanged();
    void busyChanged(bool busy);
    void statusChanged();

private:
    void askModel(const QString& text, const AnswerGate::Ticket& turn);
    void answerCurrency(const AnswerGate::Ticket& turn, const CurrencyQuery& query, const QString& text);
    // A turn's answer is still being written.
    bool turnActive() const;
    void setReply(const QString& text);
    // Ends the reply that stopped early: with nothingCame when no words came, else with its words
    // and the note.
    void cutOff(const QString& nothingCame, const QString& note);
    bool lastReplyEmpty() const;
    void setBusy(bool busy);
    void setStatus(const Status& status);
    // Ends the current turn: nothing it started may write into the chat afterwards.
    void endTurn();
    void dropSession();

    RatesService& m_rates;
    platform::LanguageModel& m_model;
    QList<ChatMessage> m_messages;
    bool m_busy = false;
    Status m_status;
    QString m_modelName;
    std::unique_ptr<platform::LanguageModel::Session> m_session;
    // The latest turn; its answer is still being written while the gate wants it.
    std::optional<AnswerGate::Ticket> m_turn;
    std::unique_ptr<QObject> m_checkContext;
    AnswerGate m_gate;
};
