#include "ContentViewFixture.h"

#include <QImage>

namespace {

QImage picture(ContentView& view, const QColor& background)
{
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(background);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int brightest(const QImage& image, const QRect& area)
{
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            best = std::max({ best, c.red(), c.green(), c.blue() });
        }
    return best;
}

int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

// The open panel hangs from the middle of the 962-pixel frame: its body spans x 161..801 and
// y 0..284, the flares reach 6 further out at the top.
TEST_F(ContentViewFixture, OpenPanelPictureInEveryTheme)
{
    const QColor backdrop(128, 128, 128);
    struct Row {
        AppTheme theme;
        QColor fill;      // expected inside the surface, where nothing else is drawn
        bool shadow;      // a dark halo just outside the outline
        bool glow;        // a green halo instead
        int cornerRadius;
    };
    const Row rows[] = {
        { AppTheme::Minimal, QColor(0, 0, 0), true, false, 26 },
        { AppTheme::Playful, QColor::fromRgbF(0.1f, 0.05f, 0.08f), true, false, 26 },
        { AppTheme::Neon, QColor::fromRgbF(0.02f, 0.04f, 0.06f), false, true, 26 },
        { AppTheme::Glass, QColor(), true, false, 32 },
    };
    make();
    showOpen();
    for (const Row& row : rows) {
        themes.setCurrentTheme(row.theme);
        const QImage image = picture(*view, backdrop);
        const std::string name = AppThemes::toRaw(row.theme).toStdString();

        // Outline: the surface inside, untouched background far outside, the flares at the top.
        const QColor inside = image.pixelColor(170, 200);
        if (row.fill.isValid()) {
            EXPECT_LE(std::abs(inside.red() - row.fill.red()) + std::abs(inside.green() - row.fill.green())
                    + std::abs(inside.blue() - row.fill.blue()), 3)
                << name << " fill " << inside.name().toStdString();
        } else {
            EXPECT_LT(inside.lightness(), 90) << name; // glass: a dark tint over the black backdrop
        }
        EXPECT_EQ(image.pixelColor(20, 400), backdrop) << name;
        EXPECT_EQ(image.pixelColor(481, 600), backdrop) << name;
        EXPECT_LT(distance(image.pixelColor(158, 0), inside), distance(backdrop, inside) / 2) << name << ": the flare widens the top";
        EXPECT_GT(distance(image.pixelColor(157, 40), inside), 20) << name << ": below the flare the body is narrower";

        // The rounded bottom corner leaves the rectangle's corner outside the outline.
        const int r = row.cornerRadius;
        EXPECT_GT(distance(image.pixelColor(163, 282), inside), 20) << name;
        EXPECT_EQ(image.pixelColor(161 + r, 281), inside) << name;

        // Backdrop shadow or neon glow just outside the body.
        const QColor halo = image.pixelColor(156, 150);
        if (row.shadow) {
            EXPECT_LT(halo.lightness(), backdrop.lightness() - 5) << name;
        }
        if (row.glow) {
            EXPECT_GT(halo.green() - halo.red(), 5) << name;
        }

        // Border: the line along the body's side is lighter than the fill beside it.
        const QColor border = image.pixelColor(160, 150).lightness() > image.pixelColor(161, 150).lightness()
            ? image.pixelColor(160, 150)
            : image.pixelColor(161, 150);
        EXPECT_GT(border.lightness(), inside.lightness()) << name;
        if (row.theme == AppTheme::Neon) {
            EXPECT_GT(border.green(), border.red() + 30) << name;
        }

        // Header: the white title at the left and the pin button at the right.
        EXPECT_GT(brightest(image, QRect(177, 12, 60, 28)), 200) << name;
        EXPECT_GT(brightest(image, QRect(762, 14, 24, 26)), inside.lightness() + 80) << name;
        EXPECT_LT(brightest(image, QRect(300, 12, 300, 28)), inside.lightness() + 40) << name << ": nothing mid-header";
        // Keep the picture for a look when something above did not hold.
        if (HasFailure())
            image.save(testing::orvinta::binaryDir() + "/panel-" + QString::fromStdString(name) + ".png");
    }
}

TEST_F(ContentViewFixture, PanelScaleScalesThePicture)
{
    center.setPanelScale(1.15);
    make();
    showOpen();
    const QImage image = picture(*view, QColor(128, 128, 128));
    // 640 x 1.15 = 736 wide about the top centre: the body now spans x 113..849 and y 0..326.6.
    EXPECT_EQ(image.pixelColor(118, 200), QColor(0, 0, 0));
    // Beside the tab bar's faded end (the tools' scroll bar runs along the right edge higher up).
    EXPECT_EQ(image.pixelColor(844, 300), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(481, 322), QColor(0, 0, 0));
    EXPECT_NE(image.pixelColor(481, 332), QColor(0, 0, 0));
}
