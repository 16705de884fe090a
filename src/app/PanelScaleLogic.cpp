#include "app/PanelScaleLogic.h"

#include <QStringList>

namespace PanelScaleLogic {

QMap<QString, PanelScale> parse(const QString& text)
{
    QMap<QString, PanelScale> out;
    for (const QString& piece : text.split(';', Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf('=');
        if (eq <= 0 || eq == piece.size() - 1)
            continue;
        if (const auto size = PanelScales::fromRaw(piece.mid(eq + 1)))
            out.insert(piece.left(eq), *size);
    }
    return out;
}

QString serialize(const QMap<QString, PanelScale>& map)
{
    // QMap iterates its keys in ascending order, which is the order the text is written in.
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value() != PanelScale::Regular)
            entries << it.key() + "=" + PanelScales::toRaw(it.value());
    return entries.join(';');
}

PanelScale scale(const QString& displayName, const QString& text)
{
    return parse(text).value(displayName, PanelScale::Regular);
}

} // namespace PanelScaleLogic
