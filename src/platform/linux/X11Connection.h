#pragma once

#include <xcb/xcb.h>

namespace platform::x11 {

// The application's own X connection, or null when Qt does not run on X11.
xcb_connection_t* connection();

} // namespace platform::x11
