#pragma once

#include <QList>
#include <QString>
#include <optional>

// What a feedback mail is about.
enum class FeedbackKind { Feature, Bug, General };

namespace FeedbackKinds {

// In the order the about page lists them.
QList<FeedbackKind> allCases();
QString toRaw(FeedbackKind kind);
// Exact, case-sensitive match of a raw value; nothing otherwise.
std::optional<FeedbackKind> fromRaw(const QString& raw);
// The stored value read as a kind: anything that names no kind counts as a feature request.
FeedbackKind fromStored(const QString& raw);
QString subject(FeedbackKind kind);
// The body of a draft without a message, and the placeholder of the message editor.
QString question(FeedbackKind kind);
QString aboutButton(FeedbackKind kind);

} // namespace FeedbackKinds
