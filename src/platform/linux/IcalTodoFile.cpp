#include "platform/linux/IcalTodoFile.h"

#include "platform/linux/IcalNesting.h"
#include "platform/linux/IcalText.h"
#include "platform/linux/IcalZones.h"

#include <cstdlib>
#include <libical/ical.h>

namespace platform::Ical {

namespace {

QByteArray serialise(icalcomponent* root)
{
    char* s = icalcomponent_as_ical_string_r(root);
    const QByteArray out(s ? s : "");
    free(s);
    return out;
}

icaltimetype utcNow(const QDateTime& now)
{
    return icaltime_from_timet_with_zone(time_t(now.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

icalcomponent* findTodo(icalcomponent* root, const QString& uid)
{
    auto matches = [&](icalcomponent* c) { return icalcomponent_isa(c) == ICAL_VTODO_COMPONENT && textOf(icalcomponent_get_uid(c)) == uid; };
    if (matches(root))
        return root;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT))
        if (matches(c))
            return c;
    return nullptr;
}

void replaceProperty(icalcomponent* c, icalproperty_kind kind, icalproperty* fresh)
{
    while (icalproperty* old = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, old);
        icalproperty_free(old);
    }
    icalcomponent_add_property(c, fresh);
}

} // namespace

std::optional<QByteArray> completed(const QByteArray& bytes, const QString& uid, const QDateTime& now)
{
    if (nestsTooDeeply(bytes))
        return std::nullopt;
    fillLibicalZones();
    icalcomponent* root = icalparser_parse_string(bytes.constData());
    if (!root)
        return std::nullopt;
    std::optional<QByteArray> out;
    if (icalcomponent* todo = findTodo(root, uid)) {
        const icaltimetype stamp = utcNow(now);
        replaceProperty(todo, ICAL_STATUS_PROPERTY, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        replaceProperty(todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(stamp));
        replaceProperty(todo, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
        replaceProperty(todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(stamp));
        replaceProperty(todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(stamp));
        out = serialise(root);
    }
    icalcomponent_free(root);
    return out;
}

QByteArray newTodo(const QString& uid, const QString& title, const QDateTime& now)
{
    fillLibicalZones();
    const icaltimetype stamp = utcNow(now);
    icalcomponent* todo = icalcomponent_vanew(ICAL_VTODO_COMPONENT,
        icalproperty_new_uid(uid.toUtf8().constData()),
        icalproperty_new_dtstamp(stamp),
        icalproperty_new_created(stamp),
        icalproperty_new_summary(title.toUtf8().constData()),
        icalproperty_new_status(ICAL_STATUS_NEEDSACTION),
        static_cast<void*>(nullptr));
    icalcomponent* root = icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT,
        icalproperty_new_version("2.0"),
        icalproperty_new_prodid("-//Orvinta//Orvinta//EN"),
        todo,
        static_cast<void*>(nullptr));
    const QByteArray out = serialise(root);
    icalcomponent_free(root);
    return out;
}

} // namespace platform::Ical
