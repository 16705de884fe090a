#pragma once

#include "platform/Workspace.h"
#include "support/TestEnvironment.h"

#include <QList>
#include <QObject>
#include <optional>

namespace testing::orvinta {

// The workspace's answers, waited for: the installed applications are read off the main thread
// before the first one comes.
inline std::optional<platform::RunningApp> frontmostOf(const platform::Workspace& workspace)
{
    QObject context;
    std::optional<std::optional<platform::RunningApp>> answer;
    workspace.frontmostApplication(&context, [&](const std::optional<platform::RunningApp>& app) { answer = app; });
    waitUntil([&] { return answer.has_value(); }, 20000);
    return answer.value_or(std::nullopt);
}

inline QList<platform::RunningApp> runningOf(const platform::Workspace& workspace)
{
    QObject context;
    std::optional<QList<platform::RunningApp>> answer;
    workspace.runningApplications(&context, [&](const QList<platform::RunningApp>& apps) { answer = apps; });
    waitUntil([&] { return answer.has_value(); }, 20000);
    return answer.value_or(QList<platform::RunningApp>());
}

} // namespace testing::orvinta
