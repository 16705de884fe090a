#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QStringList>

namespace testing::orvinta {

// A workspace with a set full name and installed applications; launches are recorded.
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
        launched << desktopId;
        return true;
    }

    QString name = QStringLiteral("Ada Lovelace");
    QHash<int, QString> apps;
    QStringList launched;
};

} // namespace testing::orvinta
