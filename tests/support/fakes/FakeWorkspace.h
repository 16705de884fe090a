#pragma once

#include "platform/Workspace.h"

#include <QMap>

namespace testing::orvinta {

// Applications set by hand; icons are plain coloured squares.
class FakeWorkspace : public platform::Workspace {
public:
    std::optional<platform::RunningApp> front;
    QList<platform::RunningApp> running;
    QMap<QString, QIcon> icons;

    std::optional<platform::RunningApp> frontmostApplication() const override { return front; }
    QList<platform::RunningApp> runningApplications() const override { return running; }
    QString ownId() const override { return "com.orvinta.Orvinta"; }
    QIcon applicationIcon(const QString& id) const override { return icons.value(id); }
    QIcon fileIcon(const QString&) const override { return {}; }
};

} // namespace testing::orvinta
