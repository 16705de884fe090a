#include "panel/NotchShape.h"
#include "panel/PanelSurface.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Probe {
    QPointF point;
    bool inside;
};

void expectProbes(const QPainterPath& path, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes)
        EXPECT_EQ(path.contains(p.point), p.inside) << "at " << p.point.x() << "," << p.point.y();
}

bool allFinite(const QPainterPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

} // namespace

TEST(NotchShapeTest, PanelOutlineInItsFrame)
{
    // The minimal theme's surface in the open panel's frame: body 640 wide from 8.5 down,
    // 26-point bottom corners, concave flares from the top lead.
    const QRectF frame(0, 0, 652, 286);
    const QPainterPath path = NotchShape { 26, 6, 2.5 }.path(frame);
    EXPECT_EQ(path.boundingRect(), frame);
    expectProbes(path,
        {
            { { 326, 140 }, true },
            { { 1, 1 }, true },       // the top band spans the full width down to the lead
            { { 651, 1.5 }, true },
            { { 3, 20 }, false },     // beside the body, under the left flare
            { { 649, 20 }, false },
            { { 7, 20 }, true },      // just inside the body's left side
            { { 2, 5 }, false },      // inside the flare's circle: the flare is concave
            { { 5.5, 3.5 }, true },
            { { 646.5, 3.5 }, true },
            { { 10, 282 }, false },   // cut off by the rounded bottom-left corner
            { { 30, 280 }, true },
            { { 642, 282 }, false },
            { { 622, 280 }, true },
            { { 326, 285.5 }, true },
        });
}

TEST(NotchShapeTest, RadiusFollowsSmallRectangles)
{
    struct Row {
        QRectF rect;
        double radius; // expected corner radius
    };
    const Row rows[] = {
        { { 0, 0, 40, 100 }, 14 },  // narrower than 2b + 2f: corners meet mid-bottom
        { { 0, 0, 200, 20 }, 11.5 }, // shorter than t + f + b
        { { 0, 0, 652, 286 }, 26 },
    };
    for (const Row& row : rows) {
        const QPainterPath path = NotchShape { 26, 6, 2.5 }.path(row.rect);
        const double left = row.rect.left() + 6;
        const double bottom = row.rect.bottom();
        const double r = row.radius;
        // The corner circle's centre is (left + r, bottom - r): points a little inside the
        // circle are in, points in the corner beyond it are out.
        const QPointF centre(left + r, bottom - r);
        const double d = r * 0.7071;
        EXPECT_TRUE(path.contains(centre + QPointF(-d + 0.5, d - 0.5))) << row.rect.width();
        EXPECT_FALSE(path.contains(centre + QPointF(-d - 1, d + 1))) << row.rect.width();
        EXPECT_EQ(path.boundingRect().bottom(), bottom);
    }
}

TEST(NotchShapeTest, TinyRectanglesNeverTurnTheCornersInsideOut)
{
    // Early frames of the grow animation: narrower than the two flares. Without a floor the radius
    // would go negative and the corners would bulge below the rectangle.
    for (const QRectF rect : { QRectF(0, 0, 4, 30), QRectF(0, 0, 10, 40), QRectF(5, 5, 1, 30), QRectF(0, 0, 0, 0) }) {
        const QPainterPath path = NotchShape { 26, 6, 2.5 }.path(rect);
        EXPECT_TRUE(allFinite(path));
        // The flares themselves reach t + f down, whatever the height.
        const double lowest = std::max(rect.bottom(), rect.top() + 2.5 + 6);
        EXPECT_LE(path.boundingRect().bottom(), lowest + 1e-9) << rect.width() << "x" << rect.height();
        EXPECT_GE(path.boundingRect().top(), rect.top() - 1e-9);
    }
}

TEST(NotchShapeTest, PillOutlineFlaresFromTheTopEdge)
{
    const QRectF rect(0, 0, 202, 32);
    const QPainterPath path = NotchShape { 8, 6, 0 }.path(rect);
    expectProbes(path,
        {
            { { 2, 0.5 }, false }, // already inside the flare's circle at the very top
            { { 5.8, 0.3 }, true },
            { { 101, 16 }, true },
            { { 3, 10 }, false },
            { { 7, 31.5 }, false },
        });
}

TEST(NotchShapeTest, NoFlareGivesStraightSidesFromTheTop)
{
    const QRectF rect(0, 0, 100, 50);
    const QPainterPath path = NotchShape { 8, 0, 2.5 }.path(rect);
    expectProbes(path,
        {
            { { 0.5, 1 }, true },
            { { 0.5, 10 }, true },
            { { 99.5, 40 }, true },
            { { 0.5, 49.5 }, false },
            { { 50, 49.5 }, true },
        });
}

TEST(PanelSurfaceTest, LookPerTheme)
{
    struct Row {
        AppTheme theme;
        double bottomRadius;
        QColor fill;
        std::optional<PanelSurface::Shadow> backdrop;
        std::optional<PanelSurface::Shadow> glow;
        double border;
    };
    const Row rows[] = {
        { AppTheme::Minimal, 26, Qt::black, PanelSurface::Shadow { Qt::black, 16 }, std::nullopt, 0 },
        { AppTheme::Playful, 26, QColor::fromRgbF(0.1f, 0.05f, 0.08f), PanelSurface::Shadow { Qt::black, 16 }, std::nullopt, 0 },
        { AppTheme::Neon, 26, QColor::fromRgbF(0.02f, 0.04f, 0.06f), std::nullopt,
            PanelSurface::Shadow { QColor::fromRgbF(0.25f, 1.0f, 0.55f, 0.35f), 10 }, 1 },
        { AppTheme::Glass, 32, PanelSurface { AppTheme::Glass }.fill(), PanelSurface::Shadow { QColor::fromRgbF(0, 0, 0, 0.75f), 16 },
            std::nullopt, 1.2 },
    };
    for (const Row& row : rows) {
        const PanelSurface s { row.theme };
        EXPECT_EQ(s.outline(), (NotchShape { row.bottomRadius, 6, 2.5 })) << AppThemes::toRaw(row.theme).toStdString();
        EXPECT_EQ(s.fill(), row.fill);
        EXPECT_EQ(s.backdropShadow(), row.backdrop);
        EXPECT_EQ(s.glow(), row.glow);
        EXPECT_EQ(s.borderWidth(), row.border);
    }
    // Glass lets what is behind show through.
    EXPECT_LT(PanelSurface { AppTheme::Glass }.fill().alphaF(), 1.0);
}

// Where the outline covers a whole area, a plain fill of it draws what the outline's fill would:
// every point of such an area lies inside the outline. Areas reaching a rounded corner, a flare
// or past the frame are not covered.
TEST(NotchShapeTest, CoversOnlyAreasWhollyInside)
{
    const QRectF frame(10, 0, 200, 32);
    const NotchShape shape { 8, 6, 0 };
    const struct {
        QRectF area;
        bool covered;
    } rows[] = {
        { { 60, 0, 40, 32 }, true },   // top to bottom between the corners
        { { 24, 0, 172, 32 }, true },  // exactly between the corners' circles
        { { 110, 0, 90, 32 }, false }, // into the bottom-right corner
        { { 16, 10, 188, 14 }, true }, // full body width above the corners
        { { 16, 10, 188, 16 }, false },
        { { 12, 0, 10, 10 }, false },  // under the left flare
        { { 60, 0, 40, 33 }, false },  // past the frame's bottom
        { { 60, 0, 0, 32 }, false },
    };
    const QPainterPath outline = shape.path(frame);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.area.x() << "," << row.area.y() << " " << row.area.width() << "×" << row.area.height());
        EXPECT_EQ(shape.covers(frame, row.area), row.covered);
        if (!row.covered)
            continue;
        // Points a hair inside the area's edges, which may lie on the outline's.
        const QRectF inner = row.area.adjusted(0.01, 0.01, -0.01, -0.01);
        for (double x = inner.left(); x <= inner.right(); x += 0.5)
            for (double y = inner.top(); y <= inner.bottom(); y += 0.5)
                ASSERT_TRUE(outline.contains(QPointF(x, y))) << x << "," << y;
    }
}
