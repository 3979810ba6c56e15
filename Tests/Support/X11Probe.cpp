/*
 * Observes and steers windows from outside the application's own code, over a separate X
 * connection. A test first finds a window by title and process, then passes its id to the calls
 * that read its size, class, icon or pixels, or that ask it to close. The searches and reads
 * report a missing connection or a failed request as 0, false or an empty value. Memory that Xlib
 * returns belongs to the caller, so each reader copies what it needs and then frees it.
 */
#include "Support/X11Probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace
{
Display* asDisplay(void* d)
{
    return static_cast<Display*>(d);
}

// WM_NAME may be a STRING or, as the framework writes it, a UTF8_STRING.
bool hasTitle(Display* display, Window window, const std::string& title)
{
    for (const char* property : {"WM_NAME", "_NET_WM_NAME"})
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 4096 bytes are read. A window without the
        // property still gives Success, but with null data, hence the second test.
        if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False,
                               AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
            data != nullptr)
        {
            // Format 8 means the items are bytes, which makes count the length of the text. The
            // whole title must match, not a part of it.
            const bool equal = format == 8 && title == std::string(reinterpret_cast<char*>(data), count);
            XFree(data);
            if (equal)
                return true;
        }
    }
    return false;
}

bool hasPid(Display* display, Window window, long pid)
{
    // Zero accepts a window of any process, even one that carries no process id.
    if (pid == 0)
        return true;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool equal = false;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr)
    {
        // Xlib delivers format 32 items as an array of long, even where long has 64 bits, so the
        // value is read through that type.
        equal = count == 1 && *reinterpret_cast<long*>(data) == pid;
        XFree(data);
    }
    return equal;
}

// One colour channel of a pixel, scaled to 8 bits whatever the visual's depth.
juce::uint8 channel(unsigned long pixel, unsigned long mask)
{
    // A mask without bits has no lowest set bit to shift down to, and maximum would not be usable
    // as a divisor.
    if (mask == 0)
        return 0;
    // The mask moved down to bit 0 is the channel's largest value. For a green mask of 0x07E0 the
    // shift is 5 and the maximum 63, so a stored 32 becomes 32 * 255 / 63 = 129, and 63 becomes
    // 255.
    const auto maximum = mask >> std::countr_zero(mask);
    return static_cast<juce::uint8>(((pixel & mask) >> std::countr_zero(mask)) * 255 / maximum);
}

// Walks the tree depth first, testing a window before its children. Starting at depth 0 it reaches
// three levels below the root, which also finds a window that a window manager has wrapped in a
// frame. Returns 0 when nothing matches.
Window search(Display* display, Window parent, const std::string& title, long pid, int depth)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        // Only a viewable window counts, meaning that it and all its ancestors are mapped; one
        // created but not yet shown is passed over.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && hasTitle(display, children[i], title) &&
            hasPid(display, children[i], pid))
            found = children[i];
        else if (depth < 2)
            found = search(display, children[i], title, pid, depth + 1);
    }
    // A window without children gives a null list, which must not be freed.
    if (children != nullptr)
        XFree(children);
    return found;
}
} // namespace

// Windows come and go while the tree is walked: the test process's quiet X error handler keeps
// a request about a window gone meanwhile from ending the run.
X11Probe::X11Probe() : display(XOpenDisplay(nullptr))
{
    // A bare X server has no window manager, so nobody has created the window-manager atoms; the
    // application only looks up atoms that already exist when it starts.
    if (display != nullptr)
        for (const char* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
            XInternAtom(asDisplay(display), atom, False);
}

X11Probe::~X11Probe()
{
    if (display != nullptr)
        XCloseDisplay(asDisplay(display));
}

unsigned long X11Probe::findViewableWindow(const std::string& title, long pid) const
{
    if (display == nullptr)
        return 0;
    // Waits until the server has handled this connection's earlier requests before the walk
    // begins.
    XSync(asDisplay(display), False);
    return search(asDisplay(display), DefaultRootWindow(asDisplay(display)), title, pid, 0);
}

bool X11Probe::getWindowSize(unsigned long window, int& width, int& height) const
{
    XWindowAttributes attributes;
    // On failure width and height keep the values the caller gave them.
    if (display == nullptr || XGetWindowAttributes(asDisplay(display), window, &attributes) == 0)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

void X11Probe::sendCloseRequest(unsigned long window) const
{
    auto* d = asDisplay(display);
    // This is the message a window manager sends when the user presses the close button, so the
    // application can run its normal closing steps instead of being cut off.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, window, False, NoEventMask, &event);
    // Sending only queues the event and no reply is awaited, so without the flush it could stay in
    // the local buffer.
    XFlush(d);
}

juce::Image X11Probe::grabWindow(unsigned long window) const
{
    auto* d = asDisplay(display);
    XWindowAttributes attributes;
    // The server refuses to read the pixels of a window that is not viewable, so that case returns
    // an empty image first.
    if (d == nullptr || XGetWindowAttributes(d, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return {};
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned int>(attributes.width),
                              static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image result(juce::Image::RGB, attributes.width, attributes.height, false,
                       juce::SoftwareImageType());
    {
        // The inner scope ends the pixel access before the image is returned.
        juce::Image::BitmapData pixels(result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel(image, x, y);
                // The masks come from the grabbed image, so the colours come out right for
                // different channel layouts.
                pixels.setPixelColour(x, y,
                                      juce::Colour(channel(pixel, image->red_mask),
                                                   channel(pixel, image->green_mask),
                                                   channel(pixel, image->blue_mask)));
            }
    }
    // Frees the pixel data along with the structure.
    XDestroyImage(image);
    return result;
}

std::string X11Probe::getWindowClass(unsigned long window) const
{
    std::string result;
    XClassHint hint{};
    if (display != nullptr && XGetClassHint(asDisplay(display), window, &hint) != 0)
    {
        if (hint.res_class != nullptr)
            result = hint.res_class;
        // Xlib allocated both strings, so both are freed although only the class is used.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}

bool X11Probe::getIconSize(unsigned long window, int& width, int& height) const
{
    if (display == nullptr)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // Width, height, then width * height pixels; only the first two are read.
    if (XGetWindowProperty(asDisplay(display), window, XInternAtom(asDisplay(display), "_NET_WM_ICON", False),
                           0, 2, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr)
    {
        if (format == 32 && count == 2)
        {
            const auto* values = reinterpret_cast<const long*>(data);
            width = static_cast<int>(values[0]);
            height = static_cast<int>(values[1]);
            // The bytes left after the two sizes must cover the pixels at 4 bytes each: a 48 by 48
            // icon needs 9216. More is accepted, since further icons may follow the first.
            found = width > 0 && height > 0 && remaining >= static_cast<unsigned long>(width) * height * 4;
        }
        XFree(data);
    }
    return found;
}
