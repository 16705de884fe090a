#pragma once

#include "platform/Http.h"

#include <QByteArray>
#include <QUrl>
#include <QtGlobal>
#include <memory>
#include <optional>

// Qt's network stack (libQt6Network, with the Kerberos, proxy and resolver libraries it brings) is
// a module of its own, "orvinta-network.so", loaded at the first request: the program starts and
// paints its first frame without it, and a run whose tools never go online never maps it.
namespace platform::network {

inline constexpr char kModuleFile[] = "orvinta-network.so";

// The module's entry points. kHttpEntry returns a new Http that the caller owns; its send must be
// called on the main thread. kFetchEntry downloads on the calling thread (see Http::fetchBlocking)
// and returns whether *out holds the answer.
inline constexpr char kHttpEntry[] = "orvinta_network_http";
inline constexpr char kFetchEntry[] = "orvinta_network_fetch";
using HttpFactory = Http* (*)();
using FetchFunction = bool (*)(const QUrl& url, int timeoutMs, qint64 cap, QByteArray* out);

std::unique_ptr<Http> makeQtHttp();
std::optional<QByteArray> fetchWithQt(const QUrl& url, int timeoutMs, qint64 cap);

} // namespace platform::network
