#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Writes a deterministic synthetic tree of Codex session logs (sessions/YYYY/MM/DD/rollout-….jsonl):
// a session header with long instructions, then turns of a user message, a turn context naming
// the model, reasoning with its encrypted content, tool calls whose outputs run to a few KB (a few
// far larger), agent messages, and token-count events with rate limits, about one in six of them
// repeated with the same running total. Some text is non-ASCII.
namespace CodexTreeGenerator {

struct Options {
    qint64 totalBytes = 100LL * 1000 * 1000;
    int files = 400;
    // Sessions are spread over the days before now.
    int days = 30;
    quint64 seed = 20260314;
};

// Writes below root (the "sessions" folder) and returns the paths of the files written.
QStringList generate(const QString& root, const QDateTime& now, const Options& options);

// Model names the sessions use, for a price list.
QStringList models();

} // namespace CodexTreeGenerator
