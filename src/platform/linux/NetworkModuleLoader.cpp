// Requests go through "orvinta-network.so", loaded at the first one rather than linked at
// start-up (see linux/network/NetworkModule.h).
#include "platform/Http.h"
#include "platform/MainQueue.h"
#include "platform/linux/ModuleEntry.h"
#include "platform/linux/network/NetworkModule.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <utility>

namespace platform {

namespace {

struct NetworkModule {
    network::HttpFactory makeHttp = nullptr;
    network::FetchFunction fetch = nullptr;
};

// Looked up once a run, by whichever thread first needs it; why the module could not be loaded is
// told then, as a warning, and each request after says the network is out of reach.
const NetworkModule& networkModule()
{
    static const NetworkModule module = [] {
        const QString file = QString::fromLatin1(network::kModuleFile);
        QString whyNot;
        NetworkModule found;
        found.makeHttp = reinterpret_cast<network::HttpFactory>(moduleEntry(file, network::kHttpEntry, &whyNot));
        if (found.makeHttp)
            found.fetch = reinterpret_cast<network::FetchFunction>(moduleEntry(file, network::kFetchEntry, &whyNot));
        if (!found.fetch) {
            qWarning("Orvinta: no network requests: %s", qPrintable(whyNot));
            found.makeHttp = nullptr;
        }
        return found;
    }();
    return module;
}

// Brings every request to the main thread and hands it to the module's Http, made at the first.
class ModuleHttp : public Http {
public:
    void send(HttpRequest request, QObject* context, Completion done) override
    {
        const bool watched = context != nullptr;
        QPointer<QObject> guard(context);
        auto run = [this, request = std::move(request), watched, guard, done = std::move(done)]() mutable {
            if (watched && !guard)
                return;
            if (Http* real = this->real()) {
                real->send(std::move(request), guard.data(), std::move(done));
                return;
            }
            // Like any failure, answered at a later turn rather than inside send.
            MainQueue::async([watched, guard, done = std::move(done)] {
                if (watched && !guard)
                    return;
                HttpResponse response;
                response.error = QStringLiteral("The network module could not be loaded.");
                done(response);
            });
        };
        if (MainQueue::isMainThread())
            run();
        else
            MainQueue::async(std::move(run));
    }

private:
    Http* real()
    {
        if (!m_real) {
            if (const network::HttpFactory make = networkModule().makeHttp)
                m_real.reset(make());
        }
        return m_real.get();
    }

    // Made and used on the main thread only.
    std::unique_ptr<Http> m_real;
};

} // namespace

std::shared_ptr<Http> Http::createDefault()
{
    return std::make_shared<ModuleHttp>();
}

std::optional<QByteArray> Http::fetchBlocking(const QUrl& url, int timeoutMs, qint64 cap)
{
    const network::FetchFunction fetch = networkModule().fetch;
    QByteArray data;
    if (!fetch || !fetch(url, timeoutMs, cap, &data))
        return std::nullopt;
    return data;
}

} // namespace platform
