/*
 * Checks the unit catalog's contents and order, its conversions and the default pair of units for
 * each category. Conversions go from one unit to the category's base and from there to the other
 * unit, so the cases cover plain factors as well as temperatures, which also need an offset. Units
 * are looked up by category and id through a small helper.
 */
#include "widgets/UnitCatalog.h"

#include <gtest/gtest.h>

namespace {

// The returned reference points into what all() gives out, so it relies on the catalog outliving
// the call. An unknown id throws, so a mistyped case fails instead of converting with some other
// unit.
const UnitDef& unit(const QString& category, const QString& id)
{
    for (const UnitCategory& c : UnitCatalog::all()) {
        if (c.id != category)
            continue;
        for (const UnitDef& u : c.units) {
            if (u.id == id)
                return u;
        }
    }
    throw std::runtime_error("no such unit");
}

} // namespace

TEST(UnitCatalogTest, CategoriesInOrderWithTheirUnits)
{
    QStringList ids;
    for (const UnitCategory& c : UnitCatalog::all())
        ids << c.id;
    EXPECT_EQ(ids, QStringList({ "Money", "Length", "Mass", "Temp", "Data", "Volume", "Speed" }));
    EXPECT_TRUE(UnitCatalog::all().first().units.isEmpty());
    QStringList temp;
    // Index 3 is Temp, as the order checked above fixes.
    for (const UnitDef& u : UnitCatalog::all().at(3).units)
        temp << u.id;
    EXPECT_EQ(temp, QStringList({ QStringLiteral("\u00b0C"), QStringLiteral("\u00b0F"), "K" }));
}

TEST(UnitCatalogTest, Conversions)
{
    struct Case {
        const char* category;
        QString from;
        QString to;
        double value;
        double expected;
        double tolerance;
    };
    const QString C = QStringLiteral("\u00b0C");
    const QString F = QStringLiteral("\u00b0F");
    // A tolerance of 0 asks for the exact double. A knot is 1.852 km/h by definition; the expected
    // figure is 1.6e-9 lower, and a tolerance of 1e-10 tells the two apart.
    const Case cases[] = {
        { "Temp", C, F, 100, 212, 0 },
        { "Temp", F, C, -40, -40, 0 },
        { "Temp", "K", C, 0, -273.15, 0 },
        { "Temp", "K", F, 300, 80.33, 0.005 },
        { "Length", "mi", "km", 1, 1.609344, 1e-12 },
        { "Length", "km", "mi", 1234.5, 767.0827, 5e-5 },
        { "Mass", "lb", "kg", 1, 0.45359237, 0 },
        { "Data", "GB", "MB", 1, 1000, 0 },
        { "Volume", "gal", "cup", 1, 16, 1e-9 },
        { "Speed", "kn", "km/h", 1, 1.8519999984, 1e-10 },
        { "Speed", "km/h", "m/s", 36, 10, 1e-12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString() + " -> " + c.to.toStdString());
        EXPECT_NEAR(UnitCatalog::convert(c.value, unit(c.category, c.from), unit(c.category, c.to)), c.expected,
            c.tolerance);
    }
}

TEST(UnitCatalogTest, ToItselfBaseUnitsAreExactAndOthersGoThroughTheirFactor)
{
    EXPECT_EQ(UnitCatalog::convert(0.1, unit("Length", "m"), unit("Length", "m")), 0.1);
    // There is no shortcut for equal units: the value is multiplied and divided by the factor. The
    // expected side does the same steps in the same order, so even the rounding agrees.
    EXPECT_EQ(UnitCatalog::convert(0.1, unit("Length", "ft"), unit("Length", "ft")), 0.1 * 0.3048 / 0.3048);
    EXPECT_EQ(unit("Speed", "km/h").toBase(1), 0.2777777777777778);
}

TEST(UnitCatalogTest, DefaultsPerCategory)
{
    // Ids match by exact case, so "money" gets the same fallback as an unknown id, which is also
    // Volume's own pair.
    const std::pair<const char*, std::pair<QString, QString>> cases[] = {
        { "Money", { "USD", "EUR" } },
        { "Length", { "km", "mi" } },
        { "Mass", { "kg", "lb" } },
        { "Temp", { QStringLiteral("\u00b0C"), QStringLiteral("\u00b0F") } },
        { "Data", { "GB", "MB" } },
        { "Speed", { "km/h", "mph" } },
        { "Volume", { "L", "cup" } },
        { "money", { "L", "cup" } },
        { "Nope", { "L", "cup" } },
    };
    for (const auto& [id, pair] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(UnitCatalog::defaults(id), pair);
    }
}

TEST(UnitCatalogTest, UnitsAreEqualByIdAlone)
{
    const UnitDef a = UnitDef::linear("x", "One", 2);
    // Name and conversions differ from the first unit, and the two must still compare equal and
    // hash alike.
    const UnitDef b { "x", "Other", [](double v) { return v; }, [](double v) { return -v; } };
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, UnitDef::linear("y", "One", 2));
}
