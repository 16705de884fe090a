#include "platform/XdgUserDirs.h"

#include <QList>

namespace platform::XdgUserDirs {

std::optional<QString> folder(const QByteArray& text, const QByteArray& name, const QString& home)
{
    const QByteArray key = "XDG_" + name + "_DIR=";
    std::optional<QString> found;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith(key))
            continue;
        QString value = QString::fromUtf8(line.mid(key.size()));
        if (value.size() > 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (value.startsWith(QLatin1String("$HOME")))
            value = home + value.mid(5);
        if (value.size() > 1 && value.endsWith(u'/'))
            value.chop(1);
        // A folder relative to nothing, or none at all, is not one to write into.
        if (value.startsWith(u'/'))
            found = value;
    }
    return found;
}

} // namespace platform::XdgUserDirs
