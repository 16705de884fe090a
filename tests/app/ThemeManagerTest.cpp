#include "app/ThemeManager.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString settingsPath()
{
    return testing::orvinta::homeDir() + "/themes.json";
}

} // namespace

TEST(AppThemeTest, RawValuesTitlesAndBorders)
{
    EXPECT_EQ(AppThemes::allCases(), QList<AppTheme>({ AppTheme::Minimal, AppTheme::Playful, AppTheme::Neon, AppTheme::Glass }));
    struct Row {
        AppTheme theme;
        QString raw;
        QString title;
        QColor border;
    };
    const Row rows[] = {
        { AppTheme::Minimal, "minimal", "Minimal", QColor::fromRgbF(1, 1, 1, 0.08f) },
        { AppTheme::Playful, "playful", "Playful", QColor::fromRgbF(1, 0.55f, 0.3f, 0.35f) },
        { AppTheme::Neon, "neon", "Neon", QColor::fromRgbF(0.25f, 1, 0.55f, 0.6f) },
        { AppTheme::Glass, "glass", "Liquid Glass", QColor::fromRgbF(1, 1, 1, 0.22f) },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.raw.toStdString());
        EXPECT_EQ(AppThemes::toRaw(r.theme), r.raw);
        EXPECT_EQ(AppThemes::fromRaw(r.raw), r.theme);
        EXPECT_EQ(AppThemes::title(r.theme), r.title);
        EXPECT_EQ(AppThemes::borderColor(r.theme), r.border);
    }
    for (const char* bad : { "Neon", "GLASS", " minimal", "", "liquid glass" })
        EXPECT_EQ(AppThemes::fromRaw(bad), std::nullopt) << bad;
}

TEST(ThemeManagerTest, StoredValueTable)
{
    struct Row {
        std::optional<QJsonValue> stored;
        AppTheme expected;
    };
    const Row rows[] = {
        { std::nullopt, AppTheme::Minimal },
        { QJsonValue("neon"), AppTheme::Neon },
        { QJsonValue("glass"), AppTheme::Glass },
        { QJsonValue("Neon"), AppTheme::Minimal },
        { QJsonValue("sepia"), AppTheme::Minimal },
        { QJsonValue(2), AppTheme::Minimal },
        { QJsonValue(true), AppTheme::Minimal },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored ? QJsonDocument(QJsonArray { *r.stored }).toJson().toStdString() : "missing");
        QFile::remove(settingsPath());
        platform::Defaults d(settingsPath());
        if (r.stored && r.stored->isString())
            d.setString("selected_theme_v2", r.stored->toString());
        else if (r.stored && r.stored->isBool())
            d.setBool("selected_theme_v2", r.stored->toBool());
        else if (r.stored)
            d.setInt("selected_theme_v2", r.stored->toInt());
        ThemeManager m(d);
        EXPECT_EQ(m.currentTheme(), r.expected);
    }
}

TEST(ThemeManagerTest, ChoosingAThemeWritesItsRawValueAndNotifiesOnce)
{
    platform::Defaults d(settingsPath());
    ThemeManager m(d);
    QSignalSpy spy(&m, &ThemeManager::currentThemeChanged);
    m.setCurrentTheme(AppTheme::Glass);
    m.setCurrentTheme(AppTheme::Glass);
    EXPECT_EQ(m.currentTheme(), AppTheme::Glass);
    EXPECT_EQ(d.stringValue("selected_theme_v2"), QString("glass"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<AppTheme>(), AppTheme::Glass);

    // The setting is read back by a later launch.
    d.flush();
    platform::Defaults reopened(settingsPath());
    EXPECT_EQ(ThemeManager(reopened).currentTheme(), AppTheme::Glass);
}

TEST(ThemeManagerTest, FollowsWritesMadeElsewhere)
{
    platform::Defaults d(settingsPath());
    ThemeManager a(d);
    ThemeManager b(d);
    QSignalSpy spy(&b, &ThemeManager::currentThemeChanged);
    a.setCurrentTheme(AppTheme::Playful);
    EXPECT_EQ(b.currentTheme(), AppTheme::Playful);
    d.setString("selected_theme_v2", "bogus");
    EXPECT_EQ(b.currentTheme(), AppTheme::Minimal);
    d.remove("selected_theme_v2");
    EXPECT_EQ(b.currentTheme(), AppTheme::Minimal);
    EXPECT_EQ(spy.count(), 2);
}
