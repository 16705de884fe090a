#include "app/UiFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The first column (from the left) that holds ink at or after x0.
int firstInk(const QImage& image, int x0)
{
    for (int x = x0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) > 60)
                return x;
    return -1;
}

QImage drawn(const QFont& font, const QString& text)
{
    QImage image(80, 24, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    UiFont::drawTabular(p, QRectF(2, 0, 76, 24), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

} // namespace

// Inter becomes the application's font when it is installed; a missing family leaves the
// system's default in place rather than asking fontconfig for a look-alike.
TEST(UiFontTest, InstallsTheFamilyOnlyWhenItIsThere)
{
    const QFont before = QApplication::font();
    struct Row {
        QString family;
        bool installed;
    };
    const Row rows[] = { { "No Such Family Anywhere", false }, { UiFont::kFamily, true } };
    for (const Row& row : rows) {
        QApplication::setFont(before);
        EXPECT_EQ(UiFont::install(row.family), row.installed) << row.family.toStdString();
        const QFont now = QApplication::font();
        if (row.installed) {
            EXPECT_EQ(QFontInfo(now).family(), row.family);
            EXPECT_EQ(now.pixelSize(), 13);
        } else {
            EXPECT_EQ(now, before);
        }
        EXPECT_EQ(QFontInfo(UiFont::font(10, QFont::Bold)).family(), QFontInfo(now).family());
    }
    QApplication::setFont(before);
}

// Inter's own digits are proportional ('1' is narrower than '0'); drawn tabular, every digit
// takes one width, so "1:11" and "0:00" are as wide and a digit after a 1 does not move.
TEST(UiFontTest, TabularDigitsShareOneWidth)
{
    QFont font(UiFont::kFamily);
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    const QFontMetricsF metrics(font);
    ASSERT_NE(metrics.horizontalAdvance("1"), metrics.horizontalAdvance("0")) << "needs proportional digits to show anything";

    EXPECT_DOUBLE_EQ(UiFont::tabularWidth(font, "1:11"), UiFont::tabularWidth(font, "0:00"));
    EXPECT_DOUBLE_EQ(UiFont::tabularWidth(font, "12m"), UiFont::tabularWidth(font, "48m"));
    EXPECT_DOUBLE_EQ(UiFont::tabularWidth(font, "Off"), metrics.horizontalAdvance("Off"));

    // The second digit starts in the same place whatever the first one is.
    const int cell = int(std::ceil(std::max(metrics.horizontalAdvance("0"), metrics.horizontalAdvance("1"))));
    EXPECT_EQ(firstInk(drawn(font, "10"), 2 + cell), firstInk(drawn(font, "00"), 2 + cell));
    // A 1 sits in the middle of its cell, not at its left edge.
    EXPECT_GT(firstInk(drawn(font, "1"), 0), firstInk(drawn(font, "0"), 0));
}

TEST(UiFontTest, ElidedTabularTextFits)
{
    QFont font(UiFont::kFamily);
    font.setPixelSize(13);
    const QString full = "1234567890 1234567890";
    EXPECT_EQ(UiFont::elidedTabular(font, full, 1000), full);
    const QString cut = UiFont::elidedTabular(font, full, 60);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_LE(UiFont::tabularWidth(font, cut), 60);
}
