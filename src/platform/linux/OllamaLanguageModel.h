#pragma once

#include "platform/LanguageModel.h"

#include <QObject>
#include <QUrl>
#include <functional>

namespace platform {

class Defaults;

// The language model behind a local Ollama-compatible server: "ask_model_url" (default
// http://127.0.0.1:11434) and "ask_model" (empty for the first model the server lists). The
// settings are read at every check and question, so a changed address applies at once.
class OllamaLanguageModel : public LanguageModel {
public:
    struct Timeouts {
        // How long the model list may take.
        int checkMs = 5000;
        // How long an answer may go without a byte; loading a model can take a while.
        int idleMs = 120000;
    };

    static const QUrl& defaultAddress();

    explicit OllamaLanguageModel(Defaults& defaults);
    OllamaLanguageModel(Defaults& defaults, Timeouts timeouts);

    void checkAvailability(QObject* context, std::function<void(const Availability&)> done) override;
    std::unique_ptr<Session> makeSession(const QString& instructions) override;
    QUrl address() const override;

    // The model a session asks: the setting, else the first one the last check found.
    QString model() const;

private:
    // The server's model list, over HTTP.
    void askForModels(const QUrl& base, QObject* context, std::function<void(const Availability&)> done);

    Defaults& m_defaults;
    Timeouts m_timeouts;
    QString m_listedModel;
};

} // namespace platform
