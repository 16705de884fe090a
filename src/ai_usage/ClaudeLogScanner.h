#pragma once

#include "ai_usage/ClaudeLimitLogic.h"
#include "ai_usage/ClaudeStats.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reads the Claude Code session logs incrementally and sums them into a ClaudeStats. Each file is
// read from where the last scan stopped, up to its last complete line, in bounded chunks (a line
// over the bound is passed over for good); only assistant lines are parsed, and only the fields
// the summary needs. One response written as several lines (one per content block) is costed
// once: usage counts once per message id and request id across all the files of a scan, so a
// resumed session's copied history is not counted twice.
//
// Not thread-safe: one scanner lives on one queue.
class ClaudeLogScanner {
public:
    ClaudeLogScanner();
    ~ClaudeLogScanner();
    ClaudeLogScanner(const ClaudeLogScanner&) = delete;
    ClaudeLogScanner& operator=(const ClaudeLogScanner&) = delete;

    // The "projects" folders of the home entries whose names start with ".claude", in listing order.
    static QStringList roots(const QString& home);

    // Reads what changed below roots and sums everything up as of now in timeZone. The window
    // estimates are left out; windows() and events() give what they are built from.
    ClaudeStats scan(const QStringList& roots, const QDateTime& now, const QTimeZone& timeZone);

    // The usage events of the last scan, in time order.
    const std::vector<ClaudeLimitLogic::UsageEvent>& events() const;
    // ClaudeLimitLogic::windows of the last scan's events for a length of 18000 or 604800 seconds.
    const std::vector<ClaudeLimitLogic::Window>& windows(double lengthSeconds);

private:
    struct State;
    std::unique_ptr<State> d;
};
