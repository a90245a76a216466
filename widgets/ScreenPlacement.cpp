/*
 * Finds the room for a window, its frame and its real position, from the toolkit and, on the xcb
 * platform, straight from the X server. The helpers atom() and property() each send a request and
 * block for the reply; a failed request becomes an empty result, not an error.
 * frameBeforeShowing() chains them: supported atoms, a request message, then polling the window's
 * property. Where X gives no answer, callers get empty margins or the toolkit's position.
 */
#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace cubiscope {

QRect availableArea()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {0, 0, 1024, 768};
}

QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

#if QT_CONFIG(xcb)
namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The X server's connection, where the program runs on the X11 platform; other platforms may
// offer one too, which does not serve their windows.
xcb_connection_t *x11Connection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return x11->connection();
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE here means that the
// request failed.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property; empty when it has none.
std::vector<std::uint32_t> property(xcb_connection_t *connection, xcb_window_t window,
                                    xcb_atom_t name)
{
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, name, XCB_ATOM_ANY, 0, 1024),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    // The length is in bytes, so 16 bytes give 4 values. The request asks for at most 1024 units
    // of 32 bits; a longer property is cut there.
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace
#endif

QMargins frameBeforeShowing(QWidget &window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return {};
    const xcb_window_t root = rootWindow(connection);
    const std::vector<std::uint32_t> supported =
        property(connection, root, atom(connection, "_NET_SUPPORTED"));
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (std::find(supported.begin(), supported.end(), request) == supported.end())
        return {};
    // winId() creates the native window if there is none, so that the message can name it and the
    // answer has a window to be stored on.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // The event goes to the root window with the substructure masks because window managers listen
    // there with them.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    // The window manager answers at once, or not at all; this runs once, before the window shows.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::vector<std::uint32_t> frame = property(connection, id, extents);
        // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
        // bottom: 4, 5, 24, 6 becomes QMargins(4, 24, 5, 6).
        if (frame.size() == 4)
            return QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));
        // With 20 rounds of 10 ms, a window manager that stays silent holds the caller up for at
        // least 200 ms.
        QThread::msleep(10);
    }
#else
    Q_UNUSED(window);
#endif
    return {};
}

QPoint clientPositionOnScreen(const QWidget &window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = x11Connection();
    if (connection && window.windowHandle() && window.isVisible()) {
        const auto id = static_cast<xcb_window_t>(window.winId());
        // Translating the window's own origin 0, 0 to the root gives its place on the screen,
        // however many frame windows lie between.
        const XcbReply<xcb_translate_coordinates_reply_t> where(
            xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, id, rootWindow(connection), 0, 0),
                nullptr),
            &std::free);
        if (where)
            return {where->dst_x, where->dst_y};
    }
#endif
    return window.geometry().topLeft();
}

bool compositorPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QPoint centredOuterPosition(QSize clientSize, QMargins frame, QRect area)
{
    const QSize outer = clientSize.grownBy(frame);
    return {area.x() + (area.width() - outer.width()) / 2,
            area.y() + (area.height() - outer.height()) / 2};
}

} // namespace cubiscope
