#pragma once

#include "platform/LanguageModel.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace testing::orvinta {

// A language model the test drives by hand: it answers availability checks with a set value
// and keeps every session and question so the test can stream snapshots and finish answers.
class FakeLanguageModel : public platform::LanguageModel {
public:
    class Session : public platform::LanguageModel::Session {
    public:
        explicit Session(FakeLanguageModel& owner, QString instructions)
            : instructions(std::move(instructions))
            , m_owner(owner)
        {
        }
        ~Session() override { m_owner.m_sessions.removeAll(this); }

        void respond(const QString& prompt, Snapshot snapshot, Finished finished) override
        {
            prompts << prompt;
            m_snapshot = std::move(snapshot);
            m_finished = std::move(finished);
        }
        void cancel() override
        {
            ++cancels;
            if (m_owner.finishOnCancel)
                finish(platform::LanguageModel::Failure::cancelled);
        }

        bool answering() const { return bool(m_finished); }
        void stream(const QString& soFar)
        {
            if (m_snapshot)
                m_snapshot(soFar);
        }
        void finish(std::optional<platform::LanguageModel::Failure> failure = std::nullopt)
        {
            const Finished finished = std::exchange(m_finished, {});
            m_snapshot = {};
            if (finished)
                finished(failure);
        }

        QString instructions;
        QStringList prompts;
        int cancels = 0;

    private:
        FakeLanguageModel& m_owner;
        Snapshot m_snapshot;
        Finished m_finished;
    };

    void checkAvailability(QObject* context, std::function<void(const Availability&)> done) override
    {
        ++checks;
        QPointer<QObject> guard(context);
        if (!deferChecks) {
            done(availability);
            return;
        }
        pending << [guard, done, this] {
            if (guard)
                done(availability);
        };
    }
    std::unique_ptr<platform::LanguageModel::Session> makeSession(const QString& instructions) override
    {
        auto session = std::make_unique<Session>(*this, instructions);
        m_sessions << session.get();
        ++sessionsMade;
        return session;
    }
    QUrl address() const override { return url; }

    // Answers the checks held back while deferChecks is set.
    void answerChecks()
    {
        const auto waiting = std::exchange(pending, {});
        for (const auto& answer : waiting)
            answer();
    }
    // The newest live session, or none.
    Session* session() const { return m_sessions.isEmpty() ? nullptr : m_sessions.last(); }
    int liveSessions() const { return int(m_sessions.size()); }

    Availability availability { Availability::Kind::available, QStringLiteral("llama3.2:latest") };
    bool deferChecks = false;
    // Cancelling finishes the answer at once, as cancelled; when false it runs on until the test
    // finishes it.
    bool finishOnCancel = true;
    int checks = 0;
    int sessionsMade = 0;
    QUrl url { QStringLiteral("http://127.0.0.1:11434") };
    QList<std::function<void()>> pending;

private:
    QList<Session*> m_sessions;
};

} // namespace testing::orvinta
