#pragma once

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

namespace testing::orvinta {

// A unix socket server that takes every connection and never says a word, like a peer that has
// hung: for a client that must give up on it rather than wait.
class SilentSocketServer {
public:
    SilentSocketServer();
    ~SilentSocketServer();
    SilentSocketServer(const SilentSocketServer&) = delete;
    SilentSocketServer& operator=(const SilentSocketServer&) = delete;

    bool isListening() const { return m_listener >= 0; }
    const QString& path() const { return m_path; }
    // Connections taken so far.
    int connections() const { return m_connections; }

private:
    QString m_path;
    int m_listener = -1;
    std::atomic<int> m_connections { 0 };
    std::atomic<bool> m_stopping { false };
    std::vector<int> m_clients;
    std::thread m_acceptor;
};

} // namespace testing::orvinta
