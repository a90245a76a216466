// The placement's adapter for the X server: what the window manager and the docks report, and
// where the server has the main window and its frame, read through the toolkit's xcb connection.

#include "PlacementAdapters.h"
#include "QtImages.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace cubiscope {
namespace {

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> XcbReply<Reply> owned(Reply *reply)
{
    return {reply, &std::free};
}

// The X server as the program sees it: the connection, the root window and the atoms it reads.
struct X11 {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t workArea = XCB_ATOM_NONE;
    xcb_atom_t currentDesktop = XCB_ATOM_NONE;
    xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t strutPartial = XCB_ATOM_NONE;
    xcb_atom_t strut = XCB_ATOM_NONE;
    bool xwayland = false; // the server is Xwayland: a Wayland compositor is the window manager
};

// The X server, where the program runs on the X11 platform; other platforms may offer a
// connection too, which does not serve their windows.
const X11 *x11()
{
    static X11 server;
    const auto *native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    xcb_connection_t *connection = native->connection();
    if (server.connection == connection)
        return &server;
    server.connection = connection;
    server.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::pair<const char *, xcb_atom_t *> names[] = {
        {"_NET_WORKAREA", &server.workArea},
        {"_NET_CURRENT_DESKTOP", &server.currentDesktop},
        {"_NET_SUPPORTING_WM_CHECK", &server.supportingWmCheck},
        {"_NET_SUPPORTED", &server.supported},
        {"_NET_CLIENT_LIST", &server.clientList},
        {"_NET_FRAME_EXTENTS", &server.frameExtents},
        {"_NET_REQUEST_FRAME_EXTENTS", &server.requestFrameExtents},
        {"_NET_WM_STRUT_PARTIAL", &server.strutPartial},
        {"_NET_WM_STRUT", &server.strut}};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto &[name, atom] : names)
        cookies.push_back(xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name));
    // Xwayland offers an extension of its own name (since 21.1); its outputs' names are the
    // compositor's since 22.1 ("HEADLESS-1"), "XWAYLAND0" only before.
    const char xwayland[] = "XWAYLAND";
    const xcb_query_extension_cookie_t extension =
        xcb_query_extension(connection, std::uint16_t(std::strlen(xwayland)), xwayland);
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto reply = owned(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *names[i].second = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    const auto offered = owned(xcb_query_extension_reply(connection, extension, nullptr));
    server.xwayland = offered && offered->present;
    return &server;
}

xcb_get_property_cookie_t askProperty(const X11 &x, xcb_window_t window, xcb_atom_t name)
{
    return xcb_get_property(x.connection, 0, window, name, XCB_ATOM_ANY, 0, 1024);
}

// The 32-bit values of a property asked for; none when the window has no such property.
std::optional<std::vector<std::uint32_t>> propertyReply(const X11 &x,
                                                        xcb_get_property_cookie_t cookie)
{
    const auto reply = owned(xcb_get_property_reply(x.connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values,
                                      values + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<std::vector<std::uint32_t>> property(const X11 &x, xcb_window_t window,
                                                   xcb_atom_t name)
{
    return propertyReply(x, askProperty(x, window, name));
}

// A window's parent and children; none for a window that is gone.
struct Tree {
    xcb_window_t parent = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> children;
};

Tree treeReply(const X11 &x, xcb_query_tree_cookie_t cookie)
{
    const auto tree = owned(xcb_query_tree_reply(x.connection, cookie, nullptr));
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    return {tree->parent, {first, first + xcb_query_tree_children_length(tree.get())}};
}

Tree treeOf(const X11 &x, xcb_window_t window)
{
    return treeReply(x, xcb_query_tree(x.connection, window));
}

// A window's place in its parent, its border included.
std::optional<Rect> geometryReply(const X11 &x, xcb_get_geometry_cookie_t cookie)
{
    const auto geometry = owned(xcb_get_geometry_reply(x.connection, cookie, nullptr));
    if (!geometry)
        return std::nullopt;
    const int border = 2 * geometry->border_width;
    return Rect{geometry->x, geometry->y, geometry->width + border, geometry->height + border};
}

std::optional<Rect> geometryOf(const X11 &x, xcb_window_t window)
{
    return geometryReply(x, xcb_get_geometry(x.connection, window));
}

// The window manager that runs now, by the window it names itself on; none where the root names
// a window that is gone, as after the window manager has ended.
xcb_window_t windowManager(const X11 &x)
{
    const auto check = property(x, x.root, x.supportingWmCheck);
    if (!check || check->empty())
        return XCB_WINDOW_NONE;
    const auto own = property(x, (*check)[0], x.supportingWmCheck);
    const bool alive = own && !own->empty() && (*own)[0] == (*check)[0];
    return alive ? xcb_window_t((*check)[0]) : xcb_window_t(XCB_WINDOW_NONE);
}

// What the docks keep: every window on the root and every window within those (window managers
// frame docks too) is asked for its struts at once, and the mapped ones count; so do the bars on
// the root that no window manager manages and that keep no strut, on `monitor`. The docks found
// go into `found` where it is given.
std::vector<Strut> dockStruts(const X11 &x, Rect screen, Rect monitor,
                              std::vector<xcb_window_t> *found = nullptr,
                              std::vector<xcb_window_t> *bars = nullptr)
{
    std::vector<xcb_window_t> windows = treeOf(x, x.root).children;
    const std::size_t onRoot = windows.size();
    std::vector<xcb_query_tree_cookie_t> trees;
    for (xcb_window_t w : windows)
        trees.push_back(xcb_query_tree(x.connection, w));
    for (xcb_query_tree_cookie_t cookie : trees) {
        const std::vector<xcb_window_t> inner = treeReply(x, cookie).children;
        windows.insert(windows.end(), inner.begin(), inner.end());
    }
    struct Asked {
        xcb_get_property_cookie_t partial, whole;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    for (xcb_window_t w : windows)
        asked.push_back({askProperty(x, w, x.strutPartial), askProperty(x, w, x.strut),
                         xcb_get_window_attributes(x.connection, w)});
    // The mapped docks, with where each stands on the screen.
    struct Dock {
        std::vector<std::uint32_t> strut;
        xcb_translate_coordinates_cookie_t where;
        xcb_get_geometry_cookie_t size;
    };
    std::vector<Dock> docks;
    std::vector<std::pair<xcb_window_t, xcb_get_geometry_cookie_t>> unmanaged;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto partial = propertyReply(x, asked[i].partial);
        const auto whole = propertyReply(x, asked[i].whole);
        const auto attributes =
            owned(xcb_get_window_attributes_reply(x.connection, asked[i].attributes, nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (!partial && !whole) {
            if (i < onRoot && attributes->override_redirect)
                unmanaged.emplace_back(windows[i], xcb_get_geometry(x.connection, windows[i]));
            continue;
        }
        docks.push_back({partial ? *partial : *whole,
                         xcb_translate_coordinates(x.connection, windows[i], x.root, 0, 0),
                         xcb_get_geometry(x.connection, windows[i])});
        if (found)
            found->push_back(windows[i]);
    }
    std::vector<Strut> struts;
    for (const Dock &dock : docks) {
        const auto where =
            owned(xcb_translate_coordinates_reply(x.connection, dock.where, nullptr));
        const std::optional<Rect> size = geometryReply(x, dock.size);
        std::optional<Rect> stands;
        if (where && size)
            stands = Rect{where->dst_x, where->dst_y, size->width, size->height};
        const auto kept = strutsOf(dock.strut, screen.width, screen.height, stands);
        struts.insert(struts.end(), kept.begin(), kept.end());
    }
    // On the root, a window's place is its geometry. Those as wide as the monitor go into
    // `bars`, also where they keep nothing (a bar hidden off the screen may come back).
    for (const auto &[window, geometry] : unmanaged) {
        const std::optional<Rect> stands = geometryReply(x, geometry);
        if (!stands)
            continue;
        if (const std::optional<Strut> bar = barStrut(*stands, monitor))
            struts.push_back(*bar);
        if (bars && stands->width == monitor.width)
            bars->push_back(window);
    }
    return struts;
}

DesktopReport desktopReport(const X11 &x, const QScreen *screen,
                            std::vector<xcb_window_t> *docks = nullptr,
                            std::vector<xcb_window_t> *bars = nullptr)
{
    DesktopReport report = toolkitDesktopReport(screen);
    report.workArea.reset();
    report.monitors = int(QGuiApplication::screens().size());
    const auto current = property(x, x.root, x.currentDesktop);
    const std::size_t desktop = current && !current->empty() ? (*current)[0] : 0;
    if (const auto area = property(x, x.root, x.workArea); area && area->size() >= 4) {
        const std::size_t at = area->size() >= 4 * (desktop + 1) ? 4 * desktop : 0;
        report.workArea = Rect{int((*area)[at]), int((*area)[at + 1]), int((*area)[at + 2]),
                               int((*area)[at + 3])};
    }
    report.screen = geometryOf(x, x.root).value_or(report.monitor);
    if (freeAreaNeedsStruts(report))
        report.struts = dockStruts(x, report.screen, report.monitor, docks, bars);
    const bool xwayland =
        x.xwayland || (screen && screen->name().startsWith(QLatin1String("XWAYLAND")));
    report.compositorPlaces =
        compositorPlaces(xwayland ? WindowServer::Xwayland : WindowServer::X11, report);
    report.placesInDevicePixels = true;
    return report;
}

// The window that the window manager put the client `id` in, the last below the root (none where
// it put it in none), and that window's own windows besides the one holding the client.
xcb_window_t frameWindowOf(const X11 &x, xcb_window_t id, FrameReport &frame)
{
    xcb_window_t frameId = id;
    xcb_window_t holding = id; // the frame's child on the way to the client
    for (Tree tree = treeOf(x, id); tree.parent != x.root && tree.parent != XCB_WINDOW_NONE;
         tree = treeOf(x, frameId)) {
        holding = frameId;
        frameId = tree.parent;
    }
    if (frameId == id)
        return XCB_WINDOW_NONE;
    const std::optional<Rect> outer = geometryOf(x, frameId);
    if (!outer)
        return XCB_WINDOW_NONE;
    frame.frameWindow = outer;
    std::vector<xcb_get_geometry_cookie_t> asked;
    for (xcb_window_t part : treeOf(x, frameId).children)
        if (part != holding)
            asked.push_back(xcb_get_geometry(x.connection, part));
    for (xcb_get_geometry_cookie_t cookie : asked)
        if (const std::optional<Rect> part = geometryReply(x, cookie))
            frame.frameParts.push_back(part->translated(outer->topLeft()));
    return frameId;
}

// What the server reports of a client window `id` of the program's: where its client area stands
// once it is mapped (inside the border a window manager may give it), and its frame.
struct ClientWindow {
    std::optional<Rect> client;
    FrameReport frame;
    xcb_window_t frameWindow = XCB_WINDOW_NONE;
};

ClientWindow clientWindow(const X11 &x, xcb_window_t id, bool visible)
{
    ClientWindow window;
    const auto attributes = owned(xcb_get_window_attributes_reply(
        x.connection, xcb_get_window_attributes(x.connection, id), nullptr));
    if (visible && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        const auto where = owned(xcb_translate_coordinates_reply(
            x.connection, xcb_translate_coordinates(x.connection, id, x.root, 0, 0), nullptr));
        const auto size = owned(
            xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, id), nullptr));
        if (where && size) {
            window.client = Rect{where->dst_x, where->dst_y, size->width, size->height};
            window.frame.border = size->border_width;
        }
    }
    if (const auto extents = property(x, id, x.frameExtents); extents && extents->size() == 4)
        window.frame.reported =
            Margins{int((*extents)[0]), int((*extents)[2]), int((*extents)[1]), int((*extents)[3])};
    if (window.client)
        window.frameWindow = frameWindowOf(x, id, window.frame);
    return window;
}

// The X server's side of the main window: it gathers what the server reports of the desktop and
// of the window and its frame, and asks the window manager through the toolkit's window.
class X11Adapter final : public PlacementAdapter, public QAbstractNativeEventFilter {
public:
    X11Adapter(const X11 &x, QWidget &window, std::function<void()> changed)
        : m_x(x), m_window(window), m_changed(std::move(changed))
    {
        m_id = static_cast<xcb_window_t>(m_window.winId());
        // Property changes on the root tell of a window manager coming or going, of the work
        // area and of windows coming and going (docks among them); the toolkit asks for them
        // too, and the mask is shared, so it is only added to.
        const auto attributes = owned(xcb_get_window_attributes_reply(
            x.connection, xcb_get_window_attributes(x.connection, x.root), nullptr));
        const std::uint32_t mask =
            (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x.connection, x.root, XCB_CW_EVENT_MASK, &mask);
        askForFrame();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11Adapter() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    Observation observe() override
    {
        if (m_sizeToFix && m_window.size() == *m_sizeToFix) {
            m_window.setFixedSize(*m_sizeToFix);
            m_sizeToFix.reset();
        }
        Observation now;
        std::vector<xcb_window_t> docks;
        std::vector<xcb_window_t> bars;
        now.desktop = desktopReport(m_x, QGuiApplication::primaryScreen(), &docks, &bars);
        if (freeAreaNeedsStruts(now.desktop))
            watchDocks(docks);
        m_bars = std::move(bars);
        m_units = now.desktop.units();
        now.windowManager = windowManager(m_x);
        now.maximised = m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        const ClientWindow window = clientWindow(m_x, m_id, m_window.isVisible());
        now.client = window.client;
        if (now.client) {
            now.window.clientPosition = now.client->topLeft();
            m_border = window.frame.border;
        }
        now.frameWindow = window.frameWindow;
        FrameReport frame = window.frame;
        frame.border = m_border;
        const ObservedFrame observed =
            observedFrame(frame, now.client, now.windowManager != XCB_WINDOW_NONE);
        now.window.frame = observed.frame;
        now.awaitingFrame = observed.awaitingFrame;
        now.configures = m_configures;
        return now;
    }

    void apply(const PlacementActions &actions) override
    {
        if (actions.place) {
            // The server puts a window's border, where a window manager that frames nothing gave
            // it one, where the window is to stand, and the client area inside it: the window is
            // asked for that much further up and left. The toolkit places windows in whole
            // logical pixels; a place between them (a border of 1 device pixel at scale 2, a
            // frame of an odd width) goes to the server in device pixels, below.
            const Rect device = actions.place->translated(-m_border, -m_border);
            const Point origin = m_units.origin;
            const QRect rect(origin.x + m_units.logicalFloor(device.x - origin.x),
                             origin.y + m_units.logicalFloor(device.y - origin.y),
                             m_units.logicalFloor(device.width),
                             m_units.logicalFloor(device.height));
            const bool offGrid = m_units.toDevice(toRect(rect)) != device;
            if (!actions.fixedSize) {
                m_window.resize(rect.size());
            } else {
                if (actions.unmaximise)
                    m_window.setWindowState(m_window.windowState() &
                                            ~(Qt::WindowMaximized | Qt::WindowFullScreen));
                const bool shown = m_window.isVisible();
                if (shown && offGrid && !actions.unmaximise) {
                    // The toolkit cannot place a shown window between logical pixels: the server
                    // is asked alone, in one request. The window manager is told the new fixed
                    // size first (letting the old one go would show it a resizable window for a
                    // moment: fluxbox and openbox add a resize handle, a new frame), and the
                    // toolkit fixes it as well once the answer has told it the size.
                    if (m_window.size() == rect.size()) {
                        m_window.setFixedSize(rect.size());
                        m_sizeToFix.reset();
                    } else {
                        fixSizeHint(device.width, device.height);
                        m_sizeToFix = rect.size();
                    }
                    configure(device);
                } else {
                    // The old fixed size, which would keep the window from taking the new one, is
                    // let go first, so that the place and the size go out in one request, and
                    // the new one is fixed after it (a hint to the window manager, no request).
                    m_window.setMinimumSize(0, 0);
                    m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                    m_sizeToFix.reset();
                    // The toolkit asks, except where it takes the window to be there already (a
                    // window manager that took over has put it elsewhere since) and would ask for
                    // nothing; then, or where the place lies between logical pixels, the server
                    // is asked after it, so that this request is the one that holds.
                    const bool there = shown && m_window.geometry() == rect;
                    if (!there)
                        m_window.setGeometry(rect);
                    if (there || offGrid)
                        configure(device);
                    m_window.setFixedSize(rect.size());
                }
            }
        }
        if (actions.maximise)
            m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    }

    // Asks the server to put the window's border at `device`'s corner, the client area that size.
    void configure(Rect device)
    {
        const std::uint32_t values[] = {std::uint32_t(device.x), std::uint32_t(device.y),
                                        std::uint32_t(device.width), std::uint32_t(device.height)};
        xcb_configure_window(m_x.connection, m_id,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(m_x.connection);
    }

    // Tells the window manager that the window's size is fixed at this many device pixels, in
    // the size hints the toolkit has set, every other hint kept.
    void fixSizeHint(int width, int height)
    {
        constexpr std::size_t HintCount = 18;
        constexpr std::uint32_t MinSize = 1u << 4;
        constexpr std::uint32_t MaxSize = 1u << 5;
        std::vector<std::uint32_t> hints =
            property(m_x, m_id, XCB_ATOM_WM_NORMAL_HINTS).value_or(std::vector<std::uint32_t>{});
        hints.resize(HintCount);
        hints[0] |= MinSize | MaxSize;
        hints[5] = hints[7] = std::uint32_t(width);
        hints[6] = hints[8] = std::uint32_t(height);
        xcb_change_property(m_x.connection, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, HintCount, hints.data());
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if ((e->window == m_x.root &&
                 (e->atom == m_x.workArea || e->atom == m_x.supportingWmCheck ||
                  e->atom == m_x.currentDesktop || e->atom == m_x.clientList)) ||
                (e->window == m_id && e->atom == m_x.frameExtents) ||
                (m_watchingDocks && (e->atom == m_x.strutPartial || e->atom == m_x.strut)))
                m_changed();
            // A window manager that comes later is asked for the frame it will draw.
            if (e->window == m_x.root && e->atom == m_x.supportingWmCheck)
                askForFrame();
            break;
        }
        case XCB_REPARENT_NOTIFY:
            if (reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window == m_id)
                m_changed();
            break;
        case XCB_CONFIGURE_NOTIFY: {
            // Sent also where the window manager leaves the window as it was (a synthetic one).
            const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (e->window == m_id) {
                ++m_configures;
                m_changed();
            } else if ((e->event == m_x.root &&
                        std::find(m_bars.begin(), m_bars.end(), e->window) != m_bars.end()) ||
                       std::find(m_watchedDocks.begin(), m_watchedDocks.end(), e->window) !=
                           m_watchedDocks.end()) {
                // A bar or a dock moved or resized (a dock moves to its edge after it has been
                // mapped), or a bar moved off the screen to hide it.
                m_changed();
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // A window mapped or unmapped on the root may be a dock, where docks are watched.
            const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            if (e->window == m_id || (m_watchingDocks && e->event == m_x.root))
                m_changed();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // Where the free area is what the docks keep (no window manager tells it), docks that come,
    // go or change what they keep are changes too: the root is watched for windows mapped and
    // unmapped on it, and each dock for its struts and moves. Nothing is asked of the server
    // meanwhile; the events come only when something changes.
    void watchDocks(const std::vector<xcb_window_t> &docks)
    {
        if (!m_watchingDocks) {
            m_watchingDocks = true;
            const auto attributes = owned(xcb_get_window_attributes_reply(
                m_x.connection, xcb_get_window_attributes(m_x.connection, m_x.root), nullptr));
            const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) |
                                       XCB_EVENT_MASK_PROPERTY_CHANGE |
                                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_x.connection, m_x.root, XCB_CW_EVENT_MASK, &mask);
        }
        bool asked = false;
        for (xcb_window_t dock : docks) {
            if (std::find(m_watchedDocks.begin(), m_watchedDocks.end(), dock) !=
                m_watchedDocks.end())
                continue;
            // Another program's window: only this program's own mask on it is set. Its struts,
            // and its moves (also those its window manager tells it of).
            const std::uint32_t mask =
                XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_x.connection, dock, XCB_CW_EVENT_MASK, &mask);
            m_watchedDocks.push_back(dock);
            asked = true;
        }
        // Docks that are gone are forgotten; their ids may come back as other windows.
        std::erase_if(m_watchedDocks, [&](xcb_window_t watched) {
            return std::find(docks.begin(), docks.end(), watched) == docks.end();
        });
        if (asked)
            xcb_flush(m_x.connection);
    }

    // Asks the window manager, where it offers to tell, which frame it will draw round the window
    // before it frames it. The answer comes as a change of the window's property, an event like
    // any other: nothing waits for it.
    void askForFrame()
    {
        const auto supported = property(m_x, m_x.root, m_x.supported);
        if (!supported || std::find(supported->begin(), supported->end(),
                                    m_x.requestFrameExtents) == supported->end())
            return;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_id;
        message.type = m_x.requestFrameExtents;
        xcb_send_event(m_x.connection, 0, m_x.root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(m_x.connection);
    }

    const X11 &m_x;
    QWidget &m_window;
    std::function<void()> m_changed;
    xcb_window_t m_id = XCB_WINDOW_NONE;
    std::uint32_t m_configures = 0;
    Units m_units;                    // as last observed
    std::optional<QSize> m_sizeToFix; // asked of the server alone: fixed once the toolkit has it
    int m_border = 0;                 // of the client window, as last observed
    bool m_watchingDocks = false;     // the root, for windows mapped and unmapped on it
    std::vector<xcb_window_t> m_watchedDocks; // each for its struts
    std::vector<xcb_window_t> m_bars; // the bars on the root, kept or hidden: for their moves
};

} // namespace

std::unique_ptr<PlacementAdapter> x11PlacementAdapter(QWidget &window,
                                                      std::function<void()> changed)
{
    const X11 *x = x11();
    if (!x)
        return nullptr;
    return std::make_unique<X11Adapter>(*x, window, std::move(changed));
}

std::optional<Margins> x11Frame(const QWidget &window)
{
    const X11 *x = x11();
    if (!x || !window.windowHandle())
        return std::nullopt;
    const ClientWindow shown =
        clientWindow(*x, static_cast<xcb_window_t>(window.winId()), window.isVisible());
    return observedFrame(shown.frame, shown.client, windowManager(*x) != XCB_WINDOW_NONE).frame;
}

bool runsOnX11()
{
    return x11() != nullptr;
}

std::optional<DesktopReport> x11DesktopReport(const QScreen *screen)
{
    const X11 *x = x11();
    if (!x)
        return std::nullopt;
    return desktopReport(*x, screen);
}

} // namespace cubiscope
