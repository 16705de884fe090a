#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Writes a deterministic synthetic tree of Claude Code session logs: prompts, responses written
// one content block per line (the lines of a response share message id, request id and usage),
// thinking blocks, tool calls with results of a few KB (a few far larger), some non-ASCII text,
// sub-agent logs, and about 5 % of sessions resumed from a verbatim copy of an earlier one.
namespace ClaudeTreeGenerator {

struct Options {
    qint64 totalBytes = 500LL * 1000 * 1000;
    int files = 1700;
    int projects = 100;
    // Sessions are spread over the days before now.
    int days = 30;
    quint64 seed = 20260314;
};

// Writes below root (the "projects" folder) and returns the paths of the files written.
QStringList generate(const QString& root, const QDateTime& now, const Options& options);

} // namespace ClaudeTreeGenerator
