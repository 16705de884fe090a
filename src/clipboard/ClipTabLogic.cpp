#include "clipboard/ClipTabLogic.h"

#include "clipboard/ClipFilter.h"
#include "clipboard/ClipLogic.h"
#include "clipboard/ClipboardRules.h"
#include "platform/Collation.h"
#include "platform/RelativeTime.h"

#include <QFileInfo>
#include <algorithm>

namespace ClipTabLogic {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

bool matches(const ClipItem& item, const QString& q)
{
    if (item.text && item.text->toLower().contains(q))
        return true;
    if (item.paths) {
        for (const QString& path : *item.paths) {
            if (path.toLower().contains(q))
                return true;
        }
    }
    return item.source.toLower().contains(q) || ClipItem::toRaw(item.kind).contains(q);
}

} // namespace

QList<ClipItem> filtered(const QList<ClipItem>& items, const QString& filterRaw, const QString& query)
{
    const QString q = ClipLogic::trimSpacesAndTabs(query).toLower();
    const ClipFilter filter = ClipFilters::fromRaw(filterRaw).value_or(ClipFilter::All);
    QList<ClipItem> out;
    for (const ClipItem& item : ClipLogic::ordered(items)) {
        if (ClipFilters::admits(filter, item) && (q.isEmpty() || matches(item, q)))
            out << item;
    }
    return out;
}

QString title(const ClipItem& item)
{
    switch (item.kind) {
    case ClipItem::Kind::Text:
    case ClipItem::Kind::Link:
        return ClipLogic::trimWhiteSpace(item.text.value_or(QString()));
    case ClipItem::Kind::Image:
        return QStringLiteral("Image");
    case ClipItem::Kind::File: {
        const QStringList paths = item.paths.value_or(QStringList());
        if (paths.isEmpty())
            return QStringLiteral("File");
        const QString first = QFileInfo(paths.first()).fileName();
        if (paths.size() == 1)
            return first;
        return first + QStringLiteral(" + ") + QString::number(paths.size() - 1) + QStringLiteral(" more");
    }
    }
    return {};
}

TitleStart titleStart(const ClipItem& item, qsizetype maxChars)
{
    if ((item.kind != ClipItem::Kind::Text && item.kind != ClipItem::Kind::Link) || !item.text)
        return { title(item), false };
    const QString& text = *item.text;
    // The blank code points at both ends are skipped as the title trims them.
    auto pointAt = [&](qsizetype i) { return text.at(i).isHighSurrogate() && i + 1 < text.size() ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : char32_t(text.at(i).unicode()); };
    qsizetype begin = 0;
    while (begin < text.size() && ClipLogic::isWhiteSpaceOrLineBreak(pointAt(begin)))
        begin += pointAt(begin) > 0xFFFF ? 2 : 1;
    qsizetype end = text.size();
    while (end > begin) {
        const qsizetype last = end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate() ? end - 2 : end - 1;
        if (!ClipLogic::isWhiteSpaceOrLineBreak(pointAt(last)))
            break;
        end = last;
    }
    if (end - begin <= maxChars)
        return { text.mid(begin, end - begin), false };
    qsizetype stop = begin + maxChars;
    if (text.at(stop - 1).isHighSurrogate())
        --stop;
    return { text.mid(begin, stop - begin), true };
}

QString subtitle(const ClipItem& item, const QDateTime& now, const QString& locale)
{
    QStringList parts { item.source };
    parts << (item.date.msecsTo(now) < 60000 ? QStringLiteral("just now")
                                             : platform::RelativeTime::shortText(item.date, now, locale));
    const auto words = item.wordCount();
    if (words)
        parts << QString::number(*words) + QStringLiteral(" word") + (*words == 1 ? QString() : QStringLiteral("s"));
    if (item.imageSize)
        parts << *item.imageSize;
    if ((item.kind == ClipItem::Kind::Text || item.kind == ClipItem::Kind::Link) && item.text && !words)
        parts << QString::number(ClipLogic::characterCount(*item.text)) + QStringLiteral(" chars");
    return parts.join(kDot);
}

QString emptyText(bool historyEmpty, const QString& query)
{
    if (historyEmpty)
        return QStringLiteral("Everything you copy shows up here.");
    return QStringLiteral("Nothing matches \u201C") + query + QStringLiteral("\u201D.");
}

QList<AppChoice> runningApps(const QList<platform::RunningApp>& running, const QString& ownId,
    const QString& ignoredRaw, const QString& locale)
{
    QList<AppChoice> apps;
    auto has = [&](const QString& id) {
        return std::any_of(apps.begin(), apps.end(), [&](const AppChoice& a) { return a.id == id; });
    };
    for (const platform::RunningApp& app : running) {
        if (!app.id || app.id->isEmpty() || *app.id == ownId || has(*app.id))
            continue;
        apps << AppChoice { *app.id, app.name && !app.name->isEmpty() ? *app.name : *app.id };
    }
    QStringList ignored(ClipboardRules::parse(ignoredRaw).values());
    // The set has no order of its own: keep the added entries stable from call to call.
    ignored.sort();
    for (const QString& id : ignored) {
        if (!has(id))
            apps << AppChoice { id, id };
    }
    std::stable_sort(apps.begin(), apps.end(), [&](const AppChoice& a, const AppChoice& b) {
        return platform::Collation::compareIgnoringCase(a.name, b.name, locale) < 0;
    });
    return apps;
}

} // namespace ClipTabLogic
