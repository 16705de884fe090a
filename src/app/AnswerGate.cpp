#include "app/AnswerGate.h"

#include "platform/Platform.h"

AnswerGate::AnswerGate()
    : m_state(std::make_shared<State>())
{
}

AnswerGate::Ticket AnswerGate::ask(const QString& choice)
{
    const quint64 number = ++m_state->issued;
    m_state->latest.insert(choice, number);
    return { choice, number };
}

bool AnswerGate::wanted(const Ticket& ticket) const
{
    return m_state->wanted(ticket);
}

void AnswerGate::drop(const QString& choice)
{
    m_state->latest.remove(choice);
}

void AnswerGate::dropAll()
{
    m_state->latest.clear();
}

void AnswerGate::send(
    const Ticket& ticket, platform::HttpRequest request, QObject* context, platform::Http::Completion done) const
{
    platform::Platform::get<platform::Http>().send(std::move(request), context, guard(ticket, std::move(done)));
}
