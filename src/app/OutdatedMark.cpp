#include "app/OutdatedMark.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace OutdatedMark {

namespace {

const char* const kName = "outdatedMark";

QGraphicsOpacityEffect* markOf(const QWidget* figures)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(figures->graphicsEffect());
    return effect && effect->objectName() == QLatin1String(kName) ? effect : nullptr;
}

} // namespace

void apply(QWidget* figures, bool outdated)
{
    if (outdated == isApplied(figures))
        return;
    if (!outdated) {
        // Drawn straight again rather than through a full-strength effect.
        figures->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(figures);
    effect->setObjectName(QLatin1String(kName));
    effect->setOpacity(kOpacity);
    figures->setGraphicsEffect(effect);
}

bool isApplied(const QWidget* figures)
{
    return markOf(figures) != nullptr;
}

QString note(const QString& failure)
{
    return failure + QStringLiteral(" \u00b7 Showing the last figures read");
}

} // namespace OutdatedMark
