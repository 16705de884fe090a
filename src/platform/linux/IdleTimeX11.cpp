#include "platform/IdleTime.h"

#include "platform/linux/X11Connection.h"

#include <xcb/screensaver.h>

namespace platform {

namespace {

// The X server's own count of the time since the last input, from the MIT-SCREEN-SAVER
// extension: one round trip, nothing kept between queries.
class IdleTimeX11 : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override
    {
        xcb_connection_t* c = x11::connection();
        if (!c)
            return std::nullopt;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
        if (!extension || !extension->present)
            return std::nullopt;
        const x11::Reply<xcb_screensaver_query_info_reply_t> info(
            xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, x11::rootWindow()), nullptr));
        if (!info)
            return std::nullopt;
        return double(info->ms_since_user_input) / 1000.0;
    }
};

} // namespace

std::shared_ptr<IdleTime> IdleTime::createDefault()
{
    return std::make_shared<IdleTimeX11>();
}

} // namespace platform
