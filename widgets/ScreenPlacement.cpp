#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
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

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace
#endif

QPoint clientPositionOnScreen(const QWidget &window)
{
#if QT_CONFIG(xcb)
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // Only the X11 platform's own connection serves the window; others may offer one too.
    if (connection && QGuiApplication::platformName() == QLatin1String("xcb") &&
        window.windowHandle() && window.isVisible()) {
        const auto id = static_cast<xcb_window_t>(window.winId());
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr), &std::free);
        if (tree) {
            const XcbReply<xcb_translate_coordinates_reply_t> where(
                xcb_translate_coordinates_reply(
                    connection, xcb_translate_coordinates(connection, id, tree->root, 0, 0),
                    nullptr),
                &std::free);
            if (where)
                return {where->dst_x, where->dst_y};
        }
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
