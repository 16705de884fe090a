#pragma once

#include "platform/Http.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <utility>

namespace testing::orvinta {

// The real HTTP client, counting the answers it has handed back, so a test waits until the
// answers it caused were handled instead of for a guessed time.
class CountingHttp : public platform::Http {
public:
    explicit CountingHttp(std::shared_ptr<platform::Http> inner = platform::Http::createDefault())
        : m_inner(std::move(inner))
    {
    }

    void send(platform::HttpRequest request, QObject* context, Completion done) override
    {
        m_inner->send(std::move(request), context, [count = m_completed, done = std::move(done)](const platform::HttpResponse& r) {
            done(r);
            ++*count;
        });
    }

    int completed() const { return *m_completed; }

private:
    std::shared_ptr<platform::Http> m_inner;
    // Shared with answers still on their way, which may outlive this object.
    std::shared_ptr<std::atomic<int>> m_completed = std::make_shared<std::atomic<int>>(0);
};

} // namespace testing::orvinta
