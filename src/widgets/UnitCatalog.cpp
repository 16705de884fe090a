/*
 * Holds the table of unit categories and converts values between units. Each unit carries two
 * functions, to and from its category's base unit, so a conversion takes two steps and no unit
 * needs to know another. The table is built once and then handed out by reference.
 */
#include "widgets/UnitCatalog.h"

#include <QHash>

// The factor is how many base units make one of this unit: with 1000 for km, 5 km become 5000 m
// and dividing leads back. It must not be 0. The lambdas hold their own copy of it.
UnitDef UnitDef::linear(const QString& id, const QString& name, double factor)
{
    return { id, name, [factor](double x) { return x * factor; }, [factor](double x) { return x / factor; } };
}

// Hashes the id alone, so units that compare equal must also have equal ids, or hash containers
// would miss them.
size_t qHash(const UnitDef& unit, size_t seed)
{
    return qHash(unit.id, seed);
}

namespace UnitCatalog {

namespace {

// The base unit of a category, whose two conversions return the value unchanged.
UnitDef base(const QString& id, const QString& name)
{
    const auto same = [](double x) { return x; };
    return { id, name, same, same };
}

// Factors within a category must all refer to the same base unit. Temperature needs explicit
// functions because its scales also differ by an offset: 212 °F become (212 - 32) * 5 / 9 = 100
// °C. Money is listed without units.
QList<UnitCategory> build()
{
    const auto L = UnitDef::linear;
    return {
        { "Money", "dollarsign.circle", {} },
        { "Length", "ruler",
            { L("mm", "Millimetres", 0.001), L("cm", "Centimetres", 0.01), base("m", "Metres"),
                L("km", "Kilometres", 1000), L("in", "Inches", 0.0254), L("ft", "Feet", 0.3048),
                L("yd", "Yards", 0.9144), L("mi", "Miles", 1609.344) } },
        { "Mass", "scalemass",
            { L("g", "Grams", 0.001), base("kg", "Kilograms"), L("t", "Tonnes", 1000),
                L("oz", "Ounces", 0.028349523125), L("lb", "Pounds", 0.45359237), L("st", "Stone", 6.35029318) } },
        { "Temp", "thermometer.medium",
            { base(QStringLiteral("\u00b0C"), "Celsius"),
                { QStringLiteral("\u00b0F"), "Fahrenheit", [](double x) { return (x - 32) * 5 / 9; },
                    [](double x) { return x * 9 / 5 + 32; } },
                { "K", "Kelvin", [](double x) { return x - 273.15; }, [](double x) { return x + 273.15; } } } },
        { "Data", "externaldrive",
            { base("B", "Bytes"), L("KB", "Kilobytes", 1000), L("MB", "Megabytes", 1000000),
                L("GB", "Gigabytes", 1000000000), L("TB", "Terabytes", 1000000000000) } },
        { "Volume", "drop",
            { L("mL", "Millilitres", 0.001), base("L", "Litres"), L("tsp", "Teaspoons", 0.00492892159),
                L("tbsp", "Tablespoons", 0.0147867648), L("cup", "Cups", 0.2365882365),
                L("pt", "Pints (US)", 0.473176473), L("gal", "Gallons (US)", 3.785411784) } },
        { "Speed", "speedometer",
            { base("m/s", "Metres / second"), L("km/h", "Kilometres / hour", 0.2777777777777778),
                L("mph", "Miles / hour", 0.44704), L("kn", "Knots", 0.514444444), L("ft/s", "Feet / second", 0.3048) } },
    };
}

} // namespace

// Built on the first call; the reference stays valid until the program's static objects are
// destroyed.
const QList<UnitCategory>& all()
{
    static const QList<UnitCategory> categories = build();
    return categories;
}

// Volume has no entry and gets its pair from the fallback, as would an id that is not in the
// table.
std::pair<QString, QString> defaults(const QString& categoryID)
{
    static const QHash<QString, std::pair<QString, QString>> pairs {
        { "Money", { "USD", "EUR" } },
        { "Length", { "km", "mi" } },
        { "Mass", { "kg", "lb" } },
        { "Temp", { QStringLiteral("\u00b0C"), QStringLiteral("\u00b0F") } },
        { "Data", { "GB", "MB" } },
        { "Speed", { "km/h", "mph" } },
    };
    return pairs.value(categoryID, { "L", "cup" });
}

// Both units must be of the same category, which is not checked here. For 5 km to miles, the base
// value is 5000 m, and 5000 / 1609.344 gives about 3.107.
double convert(double value, const UnitDef& from, const UnitDef& to)
{
    return to.fromBase(from.toBase(value));
}

} // namespace UnitCatalog
