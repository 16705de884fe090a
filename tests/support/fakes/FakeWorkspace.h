#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QMap>
#include <QStringList>

namespace testing::orvinta {

// A workspace set by hand: full name, installed applications by role (launches are recorded,
// those of failing ids refused),
// the front and running applications, and icons.
class FakeWorkspace : public platform::Workspace {
public:
    QString fullUserName() override { return name; }
    std::optional<QString> application(Role role) override
    {
        if (!apps.contains(int(role)))
            return std::nullopt;
        return apps.value(int(role));
    }
    bool launch(const QString& desktopId) override
    {
        if (failing.contains(desktopId))
            return false;
        launched << desktopId;
        return true;
    }

    std::optional<platform::RunningApp> frontmostApplication() const override { return front; }
    QList<platform::RunningApp> runningApplications() const override { return running; }
    QString ownId() const override { return "com.orvinta.Orvinta"; }
    QIcon applicationIcon(const QString& id) const override { return icons.value(id); }
    QIcon fileIcon(const QString&) const override { return {}; }

    QString name = QStringLiteral("Ada Lovelace");
    QHash<int, QString> apps;
    QStringList launched;
    // Ids whose launch fails.
    QStringList failing;
    std::optional<platform::RunningApp> front;
    QList<platform::RunningApp> running;
    QMap<QString, QIcon> icons;
};

} // namespace testing::orvinta
