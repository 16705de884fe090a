#include "clipboard/ClipFilter.h"

namespace ClipFilters {

const QList<ClipFilter>& allCases()
{
    static const QList<ClipFilter> cases { ClipFilter::All, ClipFilter::Pinned, ClipFilter::Text, ClipFilter::Links,
        ClipFilter::Images, ClipFilter::Files };
    return cases;
}

QString toRaw(ClipFilter filter)
{
    switch (filter) {
    case ClipFilter::All:
        return QStringLiteral("all");
    case ClipFilter::Pinned:
        return QStringLiteral("pinned");
    case ClipFilter::Text:
        return QStringLiteral("text");
    case ClipFilter::Links:
        return QStringLiteral("links");
    case ClipFilter::Images:
        return QStringLiteral("images");
    case ClipFilter::Files:
        return QStringLiteral("files");
    }
    return {};
}

std::optional<ClipFilter> fromRaw(const QString& raw)
{
    for (ClipFilter f : allCases()) {
        if (toRaw(f) == raw)
            return f;
    }
    return std::nullopt;
}

QString title(ClipFilter filter)
{
    const QString raw = toRaw(filter);
    return raw.left(1).toUpper() + raw.mid(1);
}

bool admits(ClipFilter filter, const ClipItem& item)
{
    switch (filter) {
    case ClipFilter::All:
        return true;
    case ClipFilter::Pinned:
        return item.isPinned();
    case ClipFilter::Text:
        return item.kind == ClipItem::Kind::Text;
    case ClipFilter::Links:
        return item.kind == ClipItem::Kind::Link;
    case ClipFilter::Images:
        return item.kind == ClipItem::Kind::Image;
    case ClipFilter::Files:
        return item.kind == ClipItem::Kind::File;
    }
    return false;
}

} // namespace ClipFilters
