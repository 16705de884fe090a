#pragma once

#include "clipboard/ClipItem.h"

#include <QList>
#include <QString>
#include <optional>

// Which clips the clipboard tab lists; stored in clip_filter as its raw value.
enum class ClipFilter { All, Pinned, Text, Links, Images, Files };

namespace ClipFilters {

// In chip order.
const QList<ClipFilter>& allCases();
QString toRaw(ClipFilter filter);
std::optional<ClipFilter> fromRaw(const QString& raw);
// The chip's title: the raw value capitalised.
QString title(ClipFilter filter);
bool admits(ClipFilter filter, const ClipItem& item);

} // namespace ClipFilters
