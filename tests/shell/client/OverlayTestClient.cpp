// Another program for the overlay's X11 tests, on the display in $DISPLAY:
//   fullscreen  maps a window that asks the window manager for full screen
//   toggle      maps an ordinary window and asks the window manager to change its state as told
//               by lines on its standard input: "fullscreen", "window" (leaves full screen) and
//               "maximize"
//   cover       maps an unmanaged window over the top of the screen that takes pointer motion
// It prints "ready" once set up and stays until its standard input closes.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

void setAtoms(xcb_connection_t* c, xcb_window_t w, const char* property, xcb_atom_t type, const std::vector<xcb_atom_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, property), type, 32, uint32_t(values.size()), values.data());
}

// Asks the window manager to add (1) or remove (0) states of the window, as EWMH has clients do.
void requestState(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, uint32_t action, xcb_atom_t first,
    xcb_atom_t second = XCB_NONE)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = atom(c, "_NET_WM_STATE");
    message.data.data32[0] = action;
    message.data.data32[1] = first;
    message.data.data32[2] = second;
    message.data.data32[3] = 1;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const bool cover = mode == "cover";
    const uint32_t values[] = { screen->black_pixel, uint32_t(cover), XCB_EVENT_MASK_POINTER_MOTION };
    const uint16_t height = mode == "fullscreen" ? screen->height_in_pixels : mode == "cover" ? 200 : 400;
    const uint16_t width = mode == "toggle" ? 600 : screen->width_in_pixels;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);

    if (mode == "fullscreen")
        setAtoms(c, w, "_NET_WM_STATE", XCB_ATOM_ATOM, { atom(c, "_NET_WM_STATE_FULLSCREEN") });
    else if (mode != "toggle" && !cover)
        return 2;
    xcb_map_window(c, w);
    xcb_flush(c);
    // Round trip so everything above has reached the server before the test goes on.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::puts("ready");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "fullscreen")
            requestState(c, screen->root, w, 1, atom(c, "_NET_WM_STATE_FULLSCREEN"));
        else if (line == "window")
            requestState(c, screen->root, w, 0, atom(c, "_NET_WM_STATE_FULLSCREEN"));
        else if (line == "maximize")
            requestState(c, screen->root, w, 1, atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"),
                atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    xcb_disconnect(c);
    return 0;
}
