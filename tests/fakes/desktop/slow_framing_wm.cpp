// A window manager that frames windows slowly, for tests on a real X server.
//
// Each window it maps goes through what openbox does now and then under load,
// every time: the window gets a real ConfigureNotify (its border set), is
// reparented into a new frame that stands at the screen's corner, and the
// frame is moved to the window's place only after a pause, then mapped. The
// first two steps happen under a server grab, so a client that answers the
// ConfigureNotify by asking the X server where its window is gets the corner,
// every time. No event tells the client of the frame's move afterwards.
//
// It honours a managed window's ConfigureRequest by moving and sizing the
// frame and answers it with a synthetic ConfigureNotify in root coordinates,
// as ICCCM asks; an unmapped window is given back to the root where its frame
// stood, an iconified one only hidden with its frame. Usage: velmora_slow_framing_wm [pause in ms, 300 by default]. It
// runs on $DISPLAY until killed, and is up once _NET_SUPPORTED is on the root.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace {

struct Client {
    Window frame = 0;
    int width = 0;
    int height = 0;
};

Display *gDisplay = nullptr;
Window gRoot = 0;
std::map<Window, Client> gClients;

// A window may be gone by the time its request is handled.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

void announce()
{
    const Window check = XCreateSimpleWindow(gDisplay, gRoot, -10, -10, 1, 1, 0, 0, 0);
    const Atom checkAtom = XInternAtom(gDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window on : {gRoot, check})
        XChangeProperty(gDisplay, on, checkAtom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&check), 1);
    const char name[] = "velmora slow framing";
    XChangeProperty(gDisplay, check, XInternAtom(gDisplay, "_NET_WM_NAME", False),
                    XInternAtom(gDisplay, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(name), int(sizeof name - 1));
    XChangeProperty(gDisplay, gRoot, XInternAtom(gDisplay, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&checkAtom), 1);
    XSync(gDisplay, False);
}

// The managed windows, where tests look for them (_NET_CLIENT_LIST).
void listClients()
{
    std::vector<Window> list;
    for (const auto &client : gClients)
        list.push_back(client.first);
    XChangeProperty(gDisplay, gRoot, XInternAtom(gDisplay, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
}

void sendConfigureNotify(Window window, int x, int y, int width, int height)
{
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    XSendEvent(gDisplay, window, False, StructureNotifyMask, &event);
}

void manage(Window window, int pauseMs)
{
    const auto known = gClients.find(window);
    if (known != gClients.end()) {
        // Shown again after it was iconified.
        XMapWindow(gDisplay, window);
        XMapWindow(gDisplay, known->second.frame);
        return;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(gDisplay, window, &attributes))
        return;
    if (attributes.override_redirect) {
        XMapWindow(gDisplay, window);
        return;
    }
    const int width = attributes.width;
    const int height = attributes.height;

    XGrabServer(gDisplay);
    // Real ConfigureNotify events (the X server sends none for a change to
    // what already is, so the border is set and taken away again): the client
    // asks where it is, and is answered only once the grab ends, after the
    // reparent.
    for (int width : {1, 0}) {
        XWindowChanges border{};
        border.border_width = width;
        XConfigureWindow(gDisplay, window, CWBorderWidth, &border);
    }
    XSetWindowAttributes frameAttributes{};
    frameAttributes.override_redirect = True;
    const Window frame = XCreateWindow(gDisplay, gRoot, 0, 0, unsigned(width), unsigned(height), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                       &frameAttributes);
    XSelectInput(gDisplay, frame, SubstructureRedirectMask | SubstructureNotifyMask);
    XAddToSaveSet(gDisplay, window);
    XReparentWindow(gDisplay, window, frame, 0, 0);
    XUngrabServer(gDisplay);
    XSync(gDisplay, False);
    gClients[window] = Client{frame, width, height};
    listClients();

    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    XMoveWindow(gDisplay, frame, attributes.x, attributes.y);
    XMapWindow(gDisplay, window);
    XMapWindow(gDisplay, frame);
    XSync(gDisplay, False);
}

void unframe(Window window, bool destroyed)
{
    const auto found = gClients.find(window);
    if (found == gClients.end())
        return;
    const Window frame = found->second.frame;
    gClients.erase(found);
    listClients();
    if (!destroyed) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(gDisplay, frame, &attributes)) {
            XReparentWindow(gDisplay, window, gRoot, attributes.x, attributes.y);
            XRemoveFromSaveSet(gDisplay, window);
        }
    }
    XDestroyWindow(gDisplay, frame);
    XSync(gDisplay, False);
}

void configure(const XConfigureRequestEvent &request)
{
    const auto found = gClients.find(request.window);
    if (found == gClients.end()) {
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        XConfigureWindow(gDisplay, request.window, unsigned(request.value_mask), &changes);
        return;
    }
    Client &client = found->second;
    XWindowAttributes frame;
    if (!XGetWindowAttributes(gDisplay, client.frame, &frame))
        return;
    const int x = (request.value_mask & CWX) ? request.x : frame.x;
    const int y = (request.value_mask & CWY) ? request.y : frame.y;
    if (request.value_mask & CWWidth)
        client.width = request.width;
    if (request.value_mask & CWHeight)
        client.height = request.height;
    XMoveResizeWindow(gDisplay, client.frame, x, y, unsigned(client.width), unsigned(client.height));
    XResizeWindow(gDisplay, request.window, unsigned(client.width), unsigned(client.height));
    sendConfigureNotify(request.window, x, y, client.width, client.height);
    XSync(gDisplay, False);
}

} // namespace

int main(int argc, char **argv)
{
    const int pauseMs = argc > 1 ? std::atoi(argv[1]) : 300;
    gDisplay = XOpenDisplay(nullptr);
    if (!gDisplay) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    gRoot = DefaultRootWindow(gDisplay);
    XSetErrorHandler(ignoreErrors);
    XSelectInput(gDisplay, gRoot, SubstructureRedirectMask | SubstructureNotifyMask);
    announce();
    for (;;) {
        XEvent event;
        XNextEvent(gDisplay, &event);
        switch (event.type) {
        case MapRequest:
            manage(event.xmaprequest.window, pauseMs);
            break;
        case ConfigureRequest:
            configure(event.xconfigurerequest);
            break;
        case UnmapNotify:
            // The client's own unmap, reported to its frame; not the copy a
            // withdrawing client sends the root.
            if (!event.xunmap.send_event && event.xunmap.event != gRoot)
                unframe(event.xunmap.window, false);
            break;
        case DestroyNotify:
            unframe(event.xdestroywindow.window, true);
            break;
        case ClientMessage:
            // Iconified (minimised): out of sight with its frame.
            if (event.xclient.message_type == XInternAtom(gDisplay, "WM_CHANGE_STATE", False)
                && event.xclient.data.l[0] == IconicState && gClients.count(event.xclient.window)) {
                XUnmapWindow(gDisplay, gClients[event.xclient.window].frame);
                XSync(gDisplay, False);
            }
            break;
        default:
            break;
        }
    }
}
