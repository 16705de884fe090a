#pragma once

#include "platform/LoginItem.h"

#include <QString>

namespace platform {

// The login item as a desktop entry in the XDG autostart folder, which every desktop session
// starts at login. Its Exec line names the program alone, quoted so no shell is ever needed.
class XdgAutostartEntry : public LoginItem {
public:
    XdgAutostartEntry(QString entryPath, QString programPath);

    // $XDG_CONFIG_HOME/autostart/com.orvinta.Orvinta.desktop for this program.
    static QString defaultEntryPath();

    Status status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    // One argument as the Exec key holds it: quoted where the Desktop Entry rules ask for it,
    // '%' doubled, and escaped as a string value.
    static QString execArgument(const QString& argument);
    QString entryText() const;

private:
    QString m_entryPath;
    QString m_programPath;
};

} // namespace platform
