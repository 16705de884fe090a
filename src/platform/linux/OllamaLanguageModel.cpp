#include "platform/linux/OllamaLanguageModel.h"

#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Platform.h"
#include "platform/linux/LoopbackProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <vector>

namespace platform {

namespace {

const QString kAddressKey = QStringLiteral("ask_model_url");
const QString kModelKey = QStringLiteral("ask_model");

// The bounds of one answer. A line carries one token and its bookkeeping (under a kilobyte; the
// last one some figures). The text is what the chat lays out again at every snapshot: some ten
// pages, more than a local model's context window lets it write.
constexpr qint64 kMaxLineBytes = 64 * 1024;
constexpr qint64 kMaxStreamBytes = 16 * 1024 * 1024;
constexpr qsizetype kMaxAnswerChars = 32 * 1024;
// The model list: a few hundred bytes a model.
constexpr qint64 kMaxModelListBytes = 1024 * 1024;

QUrl endpoint(const QUrl& base, const QString& path)
{
    return QUrl(base.toString(QUrl::StripTrailingSlash) + path);
}

// A server error about the chat being longer than the model can take.
bool mentionsContextLength(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("context (length|window|size)|too long|exceeds"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString errorText(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject() && document.object().value("error").isString())
        return document.object().value("error").toString();
    return QString::fromUtf8(body);
}

class OllamaSession : public LanguageModel::Session {
public:
    OllamaSession(QUrl address, QString model, const QString& instructions, int idleMs)
        : m_address(std::move(address))
        , m_model(std::move(model))
        , m_idleMs(idleMs)
    {
        m_history.append(QJsonObject { { "role", "system" }, { "content", instructions } });
    }

    // The requests go with the session, also one whose deferred deletion has not come yet, so no
    // byte still arriving reaches a session that is gone.
    ~OllamaSession() override
    {
        m_request.reset();
        for (const QPointer<QObject>& request : m_ending)
            delete request.data();
    }

    void respond(const QString& prompt, Snapshot snapshot, Finished finished) override
    {
        cancel();
        m_prompt = prompt;
        m_answer.clear();
        m_shown = 0;
        m_snapshot = std::move(snapshot);
        m_finished = std::move(finished);
        m_request = std::make_unique<QObject>();

        QJsonArray messages = m_history;
        messages.append(QJsonObject { { "role", "user" }, { "content", prompt } });
        HttpRequest request;
        request.method = "POST";
        request.url = endpoint(m_address, "/api/chat");
        request.headers = { { "Content-Type", "application/json" } };
        request.body = QJsonDocument(QJsonObject { { "model", m_model }, { "messages", messages }, { "stream", true } })
                           .toJson(QJsonDocument::Compact);
        request.timeoutMs = m_idleMs;
        request.maxBodyBytes = kMaxStreamBytes;
        request.maxLineBytes = kMaxLineBytes;
        request.onLines = [this](const QList<QByteArray>& lines) { read(lines); };
        Platform::get<Http>().send(std::move(request), m_request.get(),
            [this](const HttpResponse& response) { ended(response); });
    }

    void cancel() override { end(LanguageModel::Failure::cancelled); }

private:
    // One snapshot for the lines of a piece, however many tokens they carry: each costs the
    // chat a layout of the whole answer.
    void read(const QList<QByteArray>& lines)
    {
        for (const QByteArray& line : lines) {
            if (!m_finished)
                return;
            const QByteArray trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                readLine(trimmed);
        }
        show();
    }

    // Hands the answer over when it grew since it was last shown.
    void show()
    {
        if (m_snapshot && m_answer.size() != m_shown) {
            m_shown = m_answer.size();
            m_snapshot(m_answer);
        }
    }

    void readLine(const QByteArray& line)
    {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject()) {
            end(LanguageModel::Failure::other);
            return;
        }
        const QJsonObject object = document.object();
        if (object.value("error").isString()) {
            end(mentionsContextLength(object.value("error").toString()) ? LanguageModel::Failure::contextWindowExceeded
                                                                          : LanguageModel::Failure::generation);
            return;
        }
        const QString piece = object.value("message").toObject().value("content").toString();
        if (m_answer.size() + piece.size() > kMaxAnswerChars) {
            m_answer += QStringView(piece).left(kMaxAnswerChars - m_answer.size());
            end(LanguageModel::Failure::tooLong);
            return;
        }
        m_answer += piece;
        if (object.value("done").toBool()) {
            m_history.append(QJsonObject { { "role", "user" }, { "content", m_prompt } });
            m_history.append(QJsonObject { { "role", "assistant" }, { "content", m_answer } });
            end(std::nullopt);
        }
    }

    void ended(const HttpResponse& response)
    {
        if (!m_finished)
            return;
        if (response.tooLarge) {
            end(LanguageModel::Failure::tooLong);
            return;
        }
        if (response.status == 0) {
            end(LanguageModel::Failure::unreachable);
            return;
        }
        if (response.status < 200 || response.status > 299) {
            end(mentionsContextLength(errorText(response.body)) ? LanguageModel::Failure::contextWindowExceeded
                                                                : LanguageModel::Failure::generation);
            return;
        }
        // The answer stopped before the server said it was done.
        end(LanguageModel::Failure::other);
    }

    // Finishes the running answer once; the request is dropped (and so aborted) afterwards, not
    // inside its own callbacks.
    void end(std::optional<LanguageModel::Failure> failure)
    {
        if (!m_finished)
            return;
        // What arrived before the end is shown first.
        show();
        const Finished finished = std::exchange(m_finished, {});
        m_snapshot = {};
        if (QObject* request = m_request.release()) {
            request->deleteLater();
            std::erase_if(m_ending, [](const QPointer<QObject>& gone) { return gone.isNull(); });
            m_ending.emplace_back(request);
        }
        finished(failure);
    }

    QUrl m_address;
    QString m_model;
    int m_idleMs;
    QJsonArray m_history;
    QString m_prompt;
    QString m_answer;
    // The length of the answer when it was last shown.
    qsizetype m_shown = 0;
    Snapshot m_snapshot;
    Finished m_finished;
    std::unique_ptr<QObject> m_request;
    // Requests ended but not yet deleted.
    std::vector<QPointer<QObject>> m_ending;
};

} // namespace

const QUrl& OllamaLanguageModel::defaultAddress()
{
    static const QUrl url(QStringLiteral("http://127.0.0.1:11434"));
    return url;
}

OllamaLanguageModel::OllamaLanguageModel(Defaults& defaults)
    : OllamaLanguageModel(defaults, Timeouts())
{
}

OllamaLanguageModel::OllamaLanguageModel(Defaults& defaults, Timeouts timeouts)
    : m_defaults(defaults)
    , m_timeouts(timeouts)
{
}

QUrl OllamaLanguageModel::address() const
{
    const QUrl set(m_defaults.stringValue(kAddressKey, QString()));
    if (set.isValid() && (set.scheme() == "http" || set.scheme() == "https") && !set.host().isEmpty())
        return set;
    return defaultAddress();
}

QString OllamaLanguageModel::model() const
{
    const QString set = m_defaults.stringValue(kModelKey, QString()).trimmed();
    return set.isEmpty() ? m_listedModel : set;
}

void OllamaLanguageModel::checkAvailability(QObject* context, std::function<void(const Availability&)> done)
{
    const QUrl base = address();
    if (!isLoopbackLiteral(base.host())) {
        askForModels(base, context, std::move(done));
        return;
    }
    // Most machines run no model server, and the check runs at launch. A bare connection tells
    // so without Qt's HTTP stack, whose thread, proxy lookup and code would stay resident.
    const quint16 port = quint16(base.port(base.scheme() == QLatin1String("https") ? 443 : 80));
    probeLoopbackPort(base.host(), port, m_timeouts.checkMs, context, [this, base, context, done](bool listening) {
        if (listening)
            askForModels(base, context, done);
        else
            done({ Availability::Kind::noServer, {} });
    });
}

void OllamaLanguageModel::askForModels(const QUrl& base, QObject* context, std::function<void(const Availability&)> done)
{
    HttpRequest request;
    request.url = endpoint(base, "/api/tags");
    request.timeoutMs = m_timeouts.checkMs;
    request.maxBodyBytes = kMaxModelListBytes;
    Platform::get<Http>().send(std::move(request), context, [this, done](const HttpResponse& response) {
        if (response.status == 0) {
            done({ Availability::Kind::noServer, {} });
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!response.ok() || !document.isObject() || !document.object().value("models").isArray()) {
            done({ Availability::Kind::badAnswer, {} });
            return;
        }
        QStringList names;
        for (const QJsonValue& entry : document.object().value("models").toArray()) {
            const QString name = entry.toObject().value("name").toString();
            if (!name.isEmpty())
                names << name;
        }
        m_listedModel = names.value(0);
        const QString wanted = m_defaults.stringValue(kModelKey, QString()).trimmed();
        if (names.isEmpty() || (!wanted.isEmpty() && !names.contains(wanted) && !names.contains(wanted + ":latest"))) {
            done({ Availability::Kind::noModel, {} });
            return;
        }
        done({ Availability::Kind::available, wanted.isEmpty() ? names.first() : wanted });
    });
}

std::unique_ptr<LanguageModel::Session> OllamaLanguageModel::makeSession(const QString& instructions)
{
    return std::make_unique<OllamaSession>(address(), model(), instructions, m_timeouts.idleMs);
}

std::shared_ptr<LanguageModel> LanguageModel::createDefault()
{
    return std::make_shared<OllamaLanguageModel>(Defaults::shared());
}

} // namespace platform
