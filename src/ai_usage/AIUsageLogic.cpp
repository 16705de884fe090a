#include "ai_usage/AIUsageLogic.h"

#include "ai_usage/ClaudeLimitLogic.h"
#include "ai_usage/UsageText.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace AIUsageLogic {

QSet<QString> hidden(const QString& stored)
{
    QSet<QString> out;
    for (const QString& piece : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.insert(piece);
    return out;
}

QList<AIProvider> shown(const QSet<QString>& hidden)
{
    QList<AIProvider> out;
    for (AIProvider p : AIProviders::allCases())
        if (!hidden.contains(AIProviders::toRaw(p)))
            out << p;
    return out;
}

QString withCard(const QString& stored, AIProvider provider, bool show)
{
    QSet<QString> set = hidden(stored);
    if (show)
        set.remove(AIProviders::toRaw(provider));
    else
        set.insert(AIProviders::toRaw(provider));
    QStringList sorted(set.begin(), set.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char(','));
}

QString money(double dollars)
{
    if (dollars >= 10000)
        return QString::asprintf("$%.0f", dollars);
    return QString::asprintf("$%.2f", dollars);
}

qint64 percentLabel(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    // Far beyond any real use; keeps the conversion defined.
    return std::llround(std::clamp(percent, -1.0e15, 1.0e15));
}

double clampedPercent(double percent)
{
    if (std::isnan(percent))
        return 0;
    return std::clamp(percent, 0.0, 100.0);
}

double fillWidth(double percent, double barWidth)
{
    return std::max(clampedPercent(percent) / 100.0 * barWidth, 5.0);
}

bool barWarns(double percent, bool warn)
{
    return warn || clampedPercent(percent) >= 85;
}

double paceCentre(double pace, double barWidth)
{
    if (std::isnan(pace))
        pace = 0;
    return std::clamp(pace, 0.0, 1.0) * barWidth;
}

BarFigures claudeWindow(const QString& title, const std::optional<ClaudeWindowEstimate>& estimate, const QDateTime& now)
{
    BarFigures bar;
    bar.title = title;
    if (!estimate) {
        bar.footLeft = QStringLiteral("Not started");
        return bar;
    }
    const ClaudeWindowEstimate& e = *estimate;
    bar.percent = e.reference > 0 ? e.used / e.reference * 100.0 : 0;
    const std::optional<double> limit = ClaudeLimitLogic::limitIn(e, now);
    bar.footLeft = UsageText::resetText(e.end, now).value_or(QString());
    if (limit)
        bar.footRight = QStringLiteral("Limit in ") + ClaudeLimitLogic::duration(*limit);
    bar.warn = limit.has_value();
    const double span = double(e.start.msecsTo(e.end)) / 1000.0;
    if (span > 0)
        bar.pace = double(e.start.msecsTo(now)) / 1000.0 / span;
    return bar;
}

BarFigures codexWindow(const RateWindow& logged, bool isPrimary, const QDateTime& now)
{
    // Once its reset time has passed, the logged window is over: until a new event says more, the
    // window in force is a fresh one, nothing used and its end not yet known.
    RateWindow window = logged;
    if (window.resetsAt && *window.resetsAt <= now) {
        window.usedPercent = 0;
        window.resetsAt.reset();
    }
    BarFigures bar;
    const std::optional<qint64> left = UsageText::leftAtReset(window, now);
    bar.warn = left && *left < 0;
    if (window.windowMinutes == 10080)
        bar.title = QStringLiteral("Weekly");
    else if (isPrimary)
        bar.title = QStringLiteral("Session");
    else
        bar.title = UsageText::windowName(window.windowMinutes);
    bar.percent = window.usedPercent;
    bar.footLeft = UsageText::resetText(window.resetsAt, now).value_or(QString());
    if (bar.warn)
        bar.footRight = QStringLiteral("on pace to run out");
    return bar;
}

QList<qint64> trendValues(const QList<qint64>& values)
{
    return values.size() > 30 ? values.mid(values.size() - 30) : values;
}

double trendScale(const QList<qint64>& values)
{
    if (values.isEmpty())
        return 1;
    const qint64 top = *std::max_element(values.begin(), values.end());
    return top < 2 ? 1 : double(top);
}

double trendBarHeight(qint64 value, double scale)
{
    return std::max(double(value) * 18.0 / scale, 2.0);
}

std::optional<int> trendShownIndex(const QList<qint64>& values, std::optional<int> hovered)
{
    if (hovered)
        return hovered;
    for (int i = int(values.size()) - 1; i >= 0; --i)
        if (values[i] > 0)
            return i;
    return std::nullopt;
}

std::optional<QString> trendCaption(const QList<qint64>& values, std::optional<int> index, const QDate& today)
{
    if (!index || *index < 0 || *index >= values.size() || values[*index] < 1)
        return std::nullopt;
    const QDate day = today.addDays(*index - values.size() + 1);
    if (!day.isValid())
        return std::nullopt;
    return QLocale().toString(day, QStringLiteral("d MMM")) + QStringLiteral(" · ") + UsageText::tokens(values[*index])
        + QStringLiteral(" tokens");
}

std::optional<double> typedPercent(const QString& text)
{
    QString rest = text;
    rest.remove(QLatin1Char('%'));
    if (rest.isEmpty() || rest.front().isSpace() || rest.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(rest, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace AIUsageLogic
