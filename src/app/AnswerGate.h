#pragma once

#include "platform/Http.h"

#include <QHash>
#include <QString>
#include <memory>
#include <utility>

class QObject;

// Which answers a service still wants. Every request takes a ticket for the choice it asks
// about (a ticker, a search text, a window of figures, the key in use); asking again for the same
// choice, or letting the choice go, makes every earlier ticket of it stale. An answer lands only
// through guard() or send(), which drop it, failure included, when its ticket is stale, so a late
// answer to an older question can neither replace a newer one nor mark it as failed. Main
// thread only.
class AnswerGate {
public:
    struct Ticket {
        QString choice;
        quint64 number = 0;
    };

    AnswerGate();

    // A new request about choice: from now on only its answer counts for that choice.
    Ticket ask(const QString& choice = QString());
    // No newer request about its choice was made, and the choice was not let go, since.
    bool wanted(const Ticket& ticket) const;
    // The answers still on their way about choice are no longer wanted.
    void drop(const QString& choice = QString());
    // Nothing still on its way is wanted, whatever it is about (the key or the provider changed).
    void dropAll();

    // Wraps what handles an answer so that it runs only while ticket is still wanted. The gate
    // may go first: the answer is then dropped.
    template <class Done>
    auto guard(const Ticket& ticket, Done done) const
    {
        return [state = std::weak_ptr<const State>(m_state), ticket, done = std::move(done)](auto&&... answer) mutable {
            const auto alive = state.lock();
            if (alive && alive->wanted(ticket))
                done(std::forward<decltype(answer)>(answer)...);
        };
    }

    // Sends request on the program's HTTP client; done runs with the answer, or the failure, only
    // while ticket is still wanted (and context lives).
    void send(const Ticket& ticket, platform::HttpRequest request, QObject* context,
        platform::Http::Completion done) const;

private:
    struct State {
        // The latest ticket of each choice still wanted; a choice let go has none.
        QHash<QString, quint64> latest;
        quint64 issued = 0;

        bool wanted(const Ticket& ticket) const
        {
            return ticket.number != 0 && latest.value(ticket.choice) == ticket.number;
        }
    };

    std::shared_ptr<State> m_state;
};
