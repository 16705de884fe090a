#include "calendar/GreetingLogic.h"

namespace GreetingLogic {

QString firstName(const QString& fullName)
{
    const QStringList pieces = fullName.split(QChar(' '), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString line(int hour, const QString& fullName)
{
    QString text = hour >= 5 && hour <= 11 ? QStringLiteral("Good morning")
        : hour >= 12 && hour <= 16         ? QStringLiteral("Good afternoon")
        : hour >= 17 && hour <= 21         ? QStringLiteral("Good evening")
                                           : QStringLiteral("Hello");
    const QString first = firstName(fullName);
    if (!first.isEmpty())
        text += QStringLiteral(", ") + first;
    return text + '!';
}

} // namespace GreetingLogic
