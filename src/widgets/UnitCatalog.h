#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

// One unit of a category: its short symbol (unique in the category, shown and stored), long
// name and the conversions to and from the category's base unit. Units are told apart by id
// alone, never by their functions.
struct UnitDef {
    QString id;
    QString name;
    std::function<double(double)> toBase;
    std::function<double(double)> fromBase;

    // x × factor into the base unit, x ÷ factor back.
    static UnitDef linear(const QString& id, const QString& name, double factor);

    bool operator==(const UnitDef& other) const { return id == other.id; }
};

size_t qHash(const UnitDef& unit, size_t seed = 0);

// A category of units; its id is both its display name and its key in settings.
struct UnitCategory {
    QString id;
    QString icon;
    QList<UnitDef> units;

    bool operator==(const UnitCategory& other) const { return id == other.id; }
};

namespace UnitCatalog {

// The seven categories in display order. Money's own list is empty: its units are the
// currencies of the rate table.
const QList<UnitCategory>& all();

// The (from, to) unit ids a category starts with; the id is matched exactly.
std::pair<QString, QString> defaults(const QString& categoryID);

// value in `from` expressed in `to`, both of one category.
double convert(double value, const UnitDef& from, const UnitDef& to);

} // namespace UnitCatalog
