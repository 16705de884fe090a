/*
 * Runs one chat in which a single question at a time gets an answer. send() appends the question
 * and an empty reply, then either waits for exchange rates or asks the model session, and both
 * routes write into that last reply. Each question takes a ticket from the gate and its callbacks
 * are guarded by it, so ending the turn silences whatever is still on its way. Ending a turn
 * doesn't clear the busy flag, so code that ends one must also call setBusy(false). Status checks
 * use a separate key and don't disturb a running answer.
 */
#include "ai_usage/AskStore.h"

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Platform.h"
#include "widgets/RatesService.h"

#include <QTimer>

namespace {

using Failure = platform::LanguageModel::Failure;
using Kind = platform::LanguageModel::Availability::Kind;

// The turn whose answer is being written, and the latest check of the model server.
const QString kTurn = QStringLiteral("turn");
const QString kCheck = QStringLiteral("check");

// QUrl::port() gives -1 when the address names no port. Host "box" with port 8080 becomes
// "box:8080", and without a port just "box".
QString where(const QUrl& address)
{
    return address.port() >= 0 ? QStringLiteral("%1:%2").arg(address.host()).arg(address.port()) : address.host();
}

} // namespace

const QString& AskStore::persona()
{
    static const QString text = QStringLiteral("You are Tova, a short, friendly assistant inside the Orvinta notch app. "
                                               "Answer plainly and briefly. Use short paragraphs and no markdown headings.");
    return text;
}

AskStore::AskStore(RatesService& rates, platform::LanguageModel& model, QObject* parent)
    : QObject(parent)
    , m_rates(rates)
    , m_model(model)
{
}

// The turn is withdrawn first, so a callback that fires while the members are being destroyed
// can't write into the chat.
AskStore::~AskStore()
{
    endTurn();
}

AskStore& AskStore::shared()
{
    // Made on first use and not deleted, so it stays valid for callers until the process ends.
    static auto* store = new AskStore(RatesService::shared(), platform::Platform::get<platform::LanguageModel>());
    return *store;
}

// The old status stays in force until the answer arrives; it isn't set back to checking, so a
// ready chat remains usable during a new check.
void AskStore::refreshStatus()
{
    // A newer check supersedes one still waiting for its answer, which is dropped and stopped.
    m_checkContext = std::make_unique<QObject>();
    m_model.checkAvailability(m_checkContext.get(), m_gate.guard(m_gate.ask(kCheck), [this](const platform::LanguageModel::Availability& a) {
        const QString at = where(m_model.address());
        switch (a.kind) {
        case Kind::available:
            // Stored before the status changes, because listeners to statusChanged read the
            // model's name.
            m_modelName = a.model;
            setStatus({ Status::Kind::ready, {} });
            return;
        case Kind::noServer:
            setStatus({ Status::Kind::unavailable, QStringLiteral("No local model server answered at %1.").arg(at) });
            return;
        case Kind::noModel:
            setStatus({ Status::Kind::unavailable,
                QStringLiteral("The local model server at %1 has no model yet. Add one, then check again.").arg(at) });
            return;
        case Kind::badAnswer:
            setStatus({ Status::Kind::unavailable,
                QStringLiteral("The server at %1 didn't answer like a local model server.").arg(at) });
            return;
        }
    }));
}

// The turn ends before the list is cleared, so late words can't land in the new chat. That also
// silences the callback that would have cleared the busy flag, hence the explicit setBusy(false).
// Without dropping the session, the next question would continue the old conversation.
void AskStore::newChat()
{
    endTurn();
    m_messages.clear();
    emit messagesChanged();
    setBusy(false);
    dropSession();
}

void AskStore::send(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty() || m_busy || m_status.kind != Status::Kind::ready)
        return;
    m_messages.append({ QUuid::createUuid(), ChatMessage::Role::user, text });
    // An empty reply is the placeholder that later steps fill in; they write to the last message
    // and need it to be the assistant's.
    m_messages.append({ QUuid::createUuid(), ChatMessage::Role::assistant, QString() });
    emit messagesChanged();
    setBusy(true);
    const AnswerGate::Ticket turn = m_gate.ask(kTurn);
    // Kept so that stop() can ask the gate whether this turn is still running.
    m_turn = turn;
    if (const auto query = CurrencyQuery::parse(text)) {
        // The rates may arrive after send() has returned, so the query and the text are captured
        // by value. The guard drops the callback if the turn was stopped or replaced in the
        // meantime.
        m_rates.ensureFresh(platform::MainQueue::callbackIn(
            this, m_gate.guard(turn, [this, turn, query = *query, text] { answerCurrency(turn, query, text); })));
        return;
    }
    askModel(text, turn);
}

// Ends in one of three ways: a converted amount, an explanation of why there is no rate, or a
// handover to the model.
void AskStore::answerCurrency(const AnswerGate::Ticket& turn, const CurrencyQuery& query, const QString& text)
{
    const auto answer = query.reply(m_rates.rates(), m_rates.source(),
        m_rates.updatedText(platform::Clock::currentTime()), QLocale());
    if (answer) {
        setReply(*answer);
        endTurn();
        setBusy(false);
        return;
    }
    const auto& known = CurrencyQuery::wellKnown();
    // Two well-known codes mean this really was a currency question, so the missing rate is
    // explained instead of letting the model make up a number. If USD is known and EUR isn't, the
    // reply names EUR; with both missing it says "USD and EUR".
    if (known.contains(query.from) && known.contains(query.to)) {
        QStringList missing;
        for (const QString& code : { query.from, query.to }) {
            if (!m_rates.rates().contains(code))
                missing << code;
        }
        setReply(m_rates.failed()
                ? QStringLiteral("I couldn't load exchange rates. Check your connection and try again.")
                : QStringLiteral("I don't have a live rate for %1 right now. Try again in a little while.")
                      .arg(missing.join(" and ")));
        endTurn();
        setBusy(false);
        return;
    }
    // The same ticket is passed on, so stop() and newChat() still reach the question after the
    // handover.
    askModel(text, turn);
}

void AskStore::askModel(const QString& text, const AnswerGate::Ticket& turn)
{
    // Made at the first question that needs the model and then reused, so later questions continue
    // the same conversation until dropSession().
    if (!m_session)
        m_session = m_model.makeSession(persona());
    m_session->respond(
        text,
        m_gate.guard(turn,
            [this](const QString& soFar) {
                // The callback brings the whole answer so far, not just the new part, so the text
                // is replaced rather than appended.
                if (!m_messages.isEmpty() && m_messages.last().role == ChatMessage::Role::assistant) {
                    m_messages.last().text = soFar;
                    emit messagesChanged();
                }
            }),
        m_gate.guard(turn, [this](std::optional<Failure> failure) {
            // Ends the turn before anything else: stop() looks at this to see that the ending was
            // handled, and the cancel inside dropSession() can no longer report back here.
            endTurn();
            if (failure) {
                switch (*failure) {
                case Failure::cancelled:
                    // Words that already arrived are kept as they are; the marker is just for a
                    // reply that had none.
                    if (lastReplyEmpty())
                        setReply(QStringLiteral("(stopped)"));
                    break;
                case Failure::contextWindowExceeded:
                    // The full session is given up so that the next question starts with an empty
                    // one. The messages stay on screen.
                    dropSession();
                    setReply(QStringLiteral(
                        "This chat got too long for the local model. Start a new chat and ask again."));
                    break;
                case Failure::guardrailViolation:
                    setReply(QStringLiteral("The local model can't help with that one."));
                    break;
                case Failure::generation:
                    setReply(QStringLiteral("Something went wrong with the local model. Try again."));
                    break;
                case Failure::unreachable:
                    setReply(QStringLiteral("No local model server answered at %1.").arg(where(m_model.address())));
                    break;
                case Failure::tooLong:
                    cutOff(QStringLiteral("The answer was too long to show."),
                        QStringLiteral("(The answer was too long and was cut off.)"));
                    break;
                case Failure::other:
                    cutOff(QStringLiteral("Something went wrong. Try again."), QStringLiteral("(The answer was cut off.)"));
                    break;
                }
            }
            setBusy(false);
        }));
}

// m_turn keeps its old ticket after a turn ends, so it is the gate that decides whether the turn
// is still alive.
bool AskStore::turnActive() const
{
    return m_turn && m_gate.wanted(*m_turn);
}

// Cancelling may run the model's ending before the call returns, so the turn is tested a second
// time afterwards. If it is still active, it is ended here and any later ending is ignored.
void AskStore::stop()
{
    if (!m_busy || !turnActive())
        return;
    if (m_session) {
        // The model's answer finishes as cancelled and writes its own ending.
        m_session->cancel();
    }
    if (turnActive()) {
        // A currency answer still waiting for the rates.
        endTurn();
        if (lastReplyEmpty())
            setReply(QStringLiteral("(stopped)"));
        setBusy(false);
    }
}

void AskStore::setReply(const QString& text)
{
    if (m_messages.isEmpty() || m_messages.last().role != ChatMessage::Role::assistant)
        return;
    m_messages.last().text = text;
    emit messagesChanged();
}

// A reply of "Paris is" becomes "Paris is", a blank line and then the note; an empty reply is
// replaced by nothingCame.
void AskStore::cutOff(const QString& nothingCame, const QString& note)
{
    // An answer that ended early must not pass for a complete one.
    if (lastReplyEmpty())
        setReply(nothingCame);
    else if (!m_messages.isEmpty())
        setReply(m_messages.last().text + QStringLiteral("\n\n") + note);
}

bool AskStore::lastReplyEmpty() const
{
    return !m_messages.isEmpty() && m_messages.last().role == ChatMessage::Role::assistant
        && m_messages.last().text.isEmpty();
}

// Signals just on a real change, so callers may set the same value again without causing work in
// the view.
void AskStore::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void AskStore::setStatus(const Status& status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void AskStore::endTurn()
{
    m_gate.drop(kTurn);
}

void AskStore::dropSession()
{
    if (!m_session)
        return;
    // Dropped after the current call returns, since this may run inside the session's own
    // callback, and at the latest with the store.
    std::shared_ptr<platform::LanguageModel::Session> old(std::move(m_session));
    // m_session is already empty here, so code that runs because of the cancel sees no current
    // session.
    old->cancel();
    QTimer::singleShot(0, this, [old] {});
}
