#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A language model that runs on a model server the user controls. A session keeps the chat's
// earlier turns; an answer streams in as snapshots, each the whole answer so far.
class LanguageModel {
public:
    struct Availability {
        enum class Kind {
            // The server answered and has the model.
            available,
            // Nothing answered at the address.
            noServer,
            // The server answered but has no model (or not the chosen one).
            noModel,
            // Something answered, but not the way a model server does.
            badAnswer,
        };
        Kind kind = Kind::noServer;
        // The model used, when available.
        QString model;
        bool operator==(const Availability&) const = default;
    };

    enum class Failure {
        // The answer was stopped by cancel().
        cancelled,
        // The chat no longer fits the model's context; a new session is needed.
        contextWindowExceeded,
        // The model refused to answer.
        guardrailViolation,
        // The server failed to produce an answer.
        generation,
        // Nothing answered at the address.
        unreachable,
        // The answer grew past its bound and was cut off there.
        tooLong,
        // Anything else: a broken connection, an answer cut short.
        other,
    };

    class Session {
    public:
        using Snapshot = std::function<void(const QString& answerSoFar)>;
        // Runs once at the end: no failure when the answer is complete.
        using Finished = std::function<void(std::optional<Failure>)>;

        virtual ~Session() = default;
        // Asks the next question; at most one answer runs at a time. Callbacks run on the main
        // thread; none runs after the session is destroyed, which also aborts the request.
        virtual void respond(const QString& prompt, Snapshot snapshot, Finished finished) = 0;
        // Stops the running answer, which then finishes as cancelled.
        virtual void cancel() = 0;
    };

    virtual ~LanguageModel() = default;
    // Asks the server whether it can answer; done runs once on the main thread, unless context
    // is gone by then. Never blocks.
    virtual void checkAvailability(QObject* context, std::function<void(const Availability&)> done) = 0;
    // A new session whose first message to the model is instructions.
    virtual std::unique_ptr<Session> makeSession(const QString& instructions) = 0;
    // Where questions go, for telling the user.
    virtual QUrl address() const = 0;

    static std::shared_ptr<LanguageModel> createDefault();
};

} // namespace platform
