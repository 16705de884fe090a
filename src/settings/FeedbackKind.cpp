#include "settings/FeedbackKind.h"

namespace FeedbackKinds {

QList<FeedbackKind> allCases()
{
    return { FeedbackKind::Feature, FeedbackKind::Bug, FeedbackKind::General };
}

QString toRaw(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::Feature:
        return QStringLiteral("feature");
    case FeedbackKind::Bug:
        return QStringLiteral("bug");
    case FeedbackKind::General:
        break;
    }
    return QStringLiteral("general");
}

std::optional<FeedbackKind> fromRaw(const QString& raw)
{
    for (FeedbackKind kind : allCases())
        if (toRaw(kind) == raw)
            return kind;
    return std::nullopt;
}

FeedbackKind fromStored(const QString& raw)
{
    return fromRaw(raw).value_or(FeedbackKind::Feature);
}

QString subject(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::Feature:
        return QStringLiteral("Orvinta feature request");
    case FeedbackKind::Bug:
        return QStringLiteral("Orvinta bug report");
    case FeedbackKind::General:
        break;
    }
    return QStringLiteral("Orvinta feedback");
}

QString question(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::Feature:
        return QStringLiteral("What would you like Orvinta to do?");
    case FeedbackKind::Bug:
        return QStringLiteral("What happened, and what did you expect?");
    case FeedbackKind::General:
        break;
    }
    return QStringLiteral("What's on your mind?");
}

QString aboutButton(FeedbackKind kind)
{
    switch (kind) {
    case FeedbackKind::Feature:
        return QStringLiteral("Request a feature");
    case FeedbackKind::Bug:
        return QStringLiteral("Report a bug");
    case FeedbackKind::General:
        break;
    }
    return QStringLiteral("Send feedback");
}

} // namespace FeedbackKinds
