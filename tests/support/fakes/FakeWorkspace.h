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

    // Every answer comes at once, as the real one's does once the applications are known.
    void frontmostApplication(QObject*, std::function<void(const std::optional<platform::RunningApp>&)> done) const override
    {
        done(front);
    }
    void runningApplications(QObject*, std::function<void(const QList<platform::RunningApp>&)> done) const override
    {
        done(running);
    }
    QString ownId() const override { return "com.orvinta.Orvinta"; }
    void applicationIcon(const QString& id, QObject*, std::function<void(const QIcon&)> done) const override
    {
        done(icons.value(id));
    }
    void fileIcon(const QString&, QObject*, std::function<void(const QIcon&)> done) const override { done({}); }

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
