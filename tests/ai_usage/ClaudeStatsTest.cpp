#include "ai_usage/ClaudeStats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TEST(ClaudeStatsTest, DefaultRecordHasOnlyTheRequiredKeys)
{
    const QJsonObject o = ClaudeStats {}.toJson();
    QStringList keys = o.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList { "dayCounts", "messagesToday", "project", "sessionsToday", "streak", "tokensToday",
                        "toolCallsToday" }));
    EXPECT_EQ(o.value("project").toString(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(o.value("dayCounts").toArray(), QJsonArray::fromVariantList(QVariantList(35, 0)));
    EXPECT_EQ(ClaudeStats::fromJson(o), ClaudeStats {});
}

TEST(ClaudeStatsTest, RoundTripKeepsEstimatesAndLargeCounts)
{
    ClaudeStats s;
    s.tokensToday = 9007199254740993; // beyond a double's exact integers
    s.project = "app";
    s.streak = 3;
    s.tokens30 = 42;
    s.costToday = 1.25;
    s.cost30 = 3.5;
    s.dayTokens = QList<qint64>(35, 7);
    s.dayCost = QList<double>(35, 0.5);
    s.dayAllTokens = QList<qint64>(35, 9);
    s.session = ClaudeWindowEstimate { QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0, 125), QTimeZone::utc()),
        QDateTime(QDate(2026, 3, 14), QTime(14, 0, 0, 125), QTimeZone::utc()), 2.5, 10 };
    const QByteArray encoded = QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact);
    const auto decoded = ClaudeStats::fromJson(QJsonDocument::fromJson(encoded).object());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, s);
    // Instants are seconds since 2001.
    EXPECT_DOUBLE_EQ(s.toJson().value("session").toObject().value("start").toDouble(), 795171600.125);
}

TEST(ClaudeStatsTest, DecodingNeedsEveryRequiredKeyOfTheRightKind)
{
    const QJsonObject full = ClaudeStats {}.toJson();
    for (const QString& key : full.keys()) {
        QJsonObject missing = full;
        missing.remove(key);
        EXPECT_FALSE(ClaudeStats::fromJson(missing)) << key.toStdString();
        QJsonObject wrong = full;
        wrong.insert(key, key == "project" ? QJsonValue(5) : QJsonValue("x"));
        EXPECT_FALSE(ClaudeStats::fromJson(wrong)) << key.toStdString();
    }
    QJsonObject fraction = full;
    fraction.insert("streak", 1.5);
    EXPECT_FALSE(ClaudeStats::fromJson(fraction));

    // Optional keys may be null or absent; unknown keys are ignored; a broken estimate fails the record.
    QJsonObject extra = full;
    extra.insert("dayTokens", QJsonValue::Null);
    extra.insert("somethingNew", 1);
    EXPECT_EQ(ClaudeStats::fromJson(extra), ClaudeStats {});
    QJsonObject broken = full;
    broken.insert("session", QJsonObject { { "start", 1 }, { "end", 2 }, { "used", 3 } });
    EXPECT_FALSE(ClaudeStats::fromJson(broken));
}

} // namespace
