#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Cover images by address. Only http(s) addresses and local regular files are loaded; a download
// ends after timeoutMs and is dropped when it grows past cap bytes. Blocks: call off the main thread.
namespace ArtworkSource {

std::optional<QByteArray> fetch(const QString& address, int timeoutMs = 10000, qint64 cap = 8 * 1024 * 1024);

} // namespace ArtworkSource
