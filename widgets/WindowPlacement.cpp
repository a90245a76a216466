#include "WindowPlacement.h"

#include "QtImages.h"
#include "core/Layout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace cubiscope {
namespace {

// The fallback where the toolkit knows of no screen at all.
constexpr Rect NoScreen{0, 0, 1024, 768};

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
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t strutPartial = XCB_ATOM_NONE;
    xcb_atom_t strut = XCB_ATOM_NONE;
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
    struct Name {
        const char *name;
        xcb_atom_t *atom;
    };
    const Name names[] = {{"_NET_WORKAREA", &server.workArea},
                          {"_NET_CURRENT_DESKTOP", &server.currentDesktop},
                          {"_NET_SUPPORTING_WM_CHECK", &server.supportingWmCheck},
                          {"_NET_SUPPORTED", &server.supported},
                          {"_NET_FRAME_EXTENTS", &server.frameExtents},
                          {"_NET_REQUEST_FRAME_EXTENTS", &server.requestFrameExtents},
                          {"_NET_WM_STRUT_PARTIAL", &server.strutPartial},
                          {"_NET_WM_STRUT", &server.strut}};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const Name &n : names)
        cookies.push_back(
            xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(n.name)), n.name));
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto reply = owned(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *names[i].atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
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

std::vector<xcb_window_t> children(const X11 &x, xcb_window_t window)
{
    const auto tree =
        owned(xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    return {first, first + xcb_query_tree_children_length(tree.get())};
}

xcb_window_t parentOf(const X11 &x, xcb_window_t window)
{
    const auto tree =
        owned(xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, window), nullptr));
    return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
}

std::optional<Rect> geometryOf(const X11 &x, xcb_window_t window)
{
    const auto geometry = owned(
        xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, window), nullptr));
    if (!geometry)
        return std::nullopt;
    const int border = 2 * geometry->border_width;
    return Rect{geometry->x, geometry->y, geometry->width + border, geometry->height + border};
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
// frame docks too) is asked for its struts at once, and the mapped ones count.
std::vector<Strut> dockStruts(const X11 &x, int screenWidth, int screenHeight)
{
    std::vector<xcb_window_t> windows = children(x, x.root);
    std::vector<xcb_query_tree_cookie_t> trees;
    for (xcb_window_t w : windows)
        trees.push_back(xcb_query_tree(x.connection, w));
    for (xcb_query_tree_cookie_t cookie : trees)
        if (const auto tree = owned(xcb_query_tree_reply(x.connection, cookie, nullptr))) {
            const xcb_window_t *first = xcb_query_tree_children(tree.get());
            windows.insert(windows.end(), first,
                           first + xcb_query_tree_children_length(tree.get()));
        }
    struct Asked {
        xcb_get_property_cookie_t partial, whole;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    for (xcb_window_t w : windows)
        asked.push_back({askProperty(x, w, x.strutPartial), askProperty(x, w, x.strut),
                         xcb_get_window_attributes(x.connection, w)});
    std::vector<Strut> struts;
    for (const Asked &a : asked) {
        const auto partial = propertyReply(x, a.partial);
        const auto whole = propertyReply(x, a.whole);
        const auto attributes =
            owned(xcb_get_window_attributes_reply(x.connection, a.attributes, nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const auto found =
            strutsOf(partial ? *partial : whole.value_or(std::vector<std::uint32_t>{}), screenWidth,
                     screenHeight);
        struts.insert(struts.end(), found.begin(), found.end());
    }
    return struts;
}

int scaleOf(const QScreen &screen)
{
    return std::max(1, qRound(screen.devicePixelRatio()));
}

DesktopReport desktopReport(const QScreen *screen)
{
    DesktopReport report;
    report.compositorPlaces = compositorPlacesWindows();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        report.monitor = report.screen = NoScreen;
        return report;
    }
    // A screen's top-left corner is the same in logical and device pixels; its size is not.
    const int scale = scaleOf(*screen);
    const QRect monitor = screen->geometry();
    report.monitor = {monitor.x(), monitor.y(), monitor.width() * scale, monitor.height() * scale};
    report.screen = report.monitor;
    report.scale = scale;
    const X11 *x = x11();
    if (!x) {
        // Other platforms tell what is free on each screen.
        const QRect free = screen->availableGeometry();
        report.workArea = Rect{monitor.x() + (free.x() - monitor.x()) * scale,
                               monitor.y() + (free.y() - monitor.y()) * scale, free.width() * scale,
                               free.height() * scale};
        return report;
    }
    report.monitors = int(QGuiApplication::screens().size());
    const auto current = property(*x, x->root, x->currentDesktop);
    const std::size_t desktop = current && !current->empty() ? (*current)[0] : 0;
    if (const auto area = property(*x, x->root, x->workArea); area && area->size() >= 4) {
        const std::size_t at = area->size() >= 4 * (desktop + 1) ? 4 * desktop : 0;
        report.workArea = Rect{int((*area)[at]), int((*area)[at + 1]), int((*area)[at + 2]),
                               int((*area)[at + 3])};
    }
    report.screen = geometryOf(*x, x->root).value_or(report.monitor);
    if (report.monitors > 1 || !report.workArea)
        report.struts = dockStruts(*x, report.screen.width, report.screen.height);
    return report;
}

// What the X server says of the main window, with the window manager that frames it.
struct WindowFacts {
    WindowReport report;
    std::optional<Rect> client; // where the client area is, and its size, once shown
    xcb_window_t parent = XCB_WINDOW_NONE;
    xcb_window_t windowManager = XCB_WINDOW_NONE;
    bool awaitingFrame = false; // a window manager runs but has not taken the window in yet
};

WindowFacts windowFacts(const X11 &x, const QWidget &window, Margins expectedFrame)
{
    WindowFacts facts;
    const auto id = static_cast<xcb_window_t>(window.winId());
    facts.windowManager = windowManager(x);
    facts.parent = parentOf(x, id);
    if (window.isVisible()) {
        const auto where = owned(xcb_translate_coordinates_reply(
            x.connection, xcb_translate_coordinates(x.connection, id, x.root, 0, 0), nullptr));
        const auto size = geometryOf(x, id);
        if (where && size) {
            facts.report.clientPosition = Point{where->dst_x, where->dst_y};
            facts.client = Rect{where->dst_x, where->dst_y, size->width, size->height};
        }
    }
    // The frame window: the last below the root that holds this one.
    FrameReport frame;
    if (facts.parent != x.root && facts.parent != XCB_WINDOW_NONE && facts.client) {
        xcb_window_t outer = facts.parent;
        xcb_window_t holding = id;
        for (xcb_window_t up = parentOf(x, outer); up != x.root && up != XCB_WINDOW_NONE;
             up = parentOf(x, outer)) {
            holding = outer;
            outer = up;
        }
        frame.frameWindow = geometryOf(x, outer);
        if (frame.frameWindow)
            for (xcb_window_t part : children(x, outer))
                if (part != holding)
                    if (const auto at = geometryOf(x, part))
                        frame.frameParts.push_back(at->translated(frame.frameWindow->topLeft()));
    }
    if (const auto extents = property(x, id, x.frameExtents); extents && extents->size() == 4)
        frame.reported =
            Margins{int((*extents)[0]), int((*extents)[2]), int((*extents)[1]), int((*extents)[3])};
    if (frame.reported || frame.frameWindow) {
        facts.report.frame = facts.client ? visibleFrame(frame, *facts.client) : frame.reported;
    } else if (facts.windowManager != XCB_WINDOW_NONE) {
        facts.report.frame = expectedFrame;
        facts.awaitingFrame = window.isVisible();
    } else {
        facts.report.frame = Margins{};
    }
    return facts;
}

// Asks the window manager which frame it will draw round the window, before the window is shown,
// where it offers to tell; none otherwise.
Margins frameBeforeShowing(const X11 &x, QWidget &window)
{
    const auto supported = property(x, x.root, x.supported);
    if (windowManager(x) == XCB_WINDOW_NONE || !supported ||
        std::find(supported->begin(), supported->end(), x.requestFrameExtents) == supported->end())
        return {};
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = x.requestFrameExtents;
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(x.connection);
    // The window manager answers at once, or not at all; this runs once, before the window shows.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (const auto frame = property(x, id, x.frameExtents); frame && frame->size() == 4)
            return {int((*frame)[0]), int((*frame)[2]), int((*frame)[1]), int((*frame)[3])};
        QThread::msleep(10);
    }
    return {};
}

} // namespace

MainWindowPlacement::MainWindowPlacement(QWidget &window, LayOut layOut)
    : QObject(&window), m_window(window), m_layOut(std::move(layOut))
{
    m_window.winId();
    if (const X11 *x = x11()) {
        m_expectedFrame = frameBeforeShowing(*x, m_window);
        // Property changes on the root tell of a window manager coming or going and of the work
        // area; the toolkit asks for them too, and the mask is shared, so it is only added to.
        const auto attributes = owned(xcb_get_window_attributes_reply(
            x->connection, xcb_get_window_attributes(x->connection, x->root), nullptr));
        const std::uint32_t mask =
            (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x->connection, x->root, XCB_CW_EVENT_MASK, &mask);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    if (compositorPlacesWindows()) {
        // The compositor places windows where it likes; a maximised one fills what the desktop
        // leaves free, title bar included, and the layout follows the size it gives.
        m_window.resize(freeArea().size());
        m_window.setWindowState(Qt::WindowMaximized);
    }
    update();
    m_window.installEventFilter(this);
    watchScreens();
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        watchScreens();
        schedule();
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &MainWindowPlacement::schedule);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &MainWindowPlacement::schedule);
}

MainWindowPlacement::~MainWindowPlacement()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

void MainWindowPlacement::watchScreens()
{
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        connect(primary, &QScreen::geometryChanged, this, &MainWindowPlacement::schedule,
                Qt::UniqueConnection);
        connect(primary, &QScreen::availableGeometryChanged, this, &MainWindowPlacement::schedule,
                Qt::UniqueConnection);
    }
}

bool MainWindowPlacement::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const X11 *x = x11();
    if (!x || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const auto id = static_cast<xcb_window_t>(m_window.internalWinId());
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if ((e->window == x->root && (e->atom == x->workArea || e->atom == x->supportingWmCheck ||
                                      e->atom == x->currentDesktop)) ||
            (e->window == id && e->atom == x->frameExtents))
            schedule();
        break;
    }
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window == id)
            schedule();
        break;
    case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == id)
            schedule();
        break;
    default:
        break;
    }
    return false;
}

bool MainWindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        schedule();
        break;
    case QEvent::WindowStateChange: {
        // Maximised where the compositor places windows; elsewhere the window has a size of its
        // own, and undoes a maximise within its requests.
        const Qt::WindowStates state = m_window.windowState();
        if (compositorPlacesWindows()) {
            if (!(state & Qt::WindowMaximized))
                m_window.setWindowState(state | Qt::WindowMaximized);
        } else if ((state & (Qt::WindowMaximized | Qt::WindowFullScreen)) && m_requestsLeft > 0) {
            --m_requestsLeft;
            m_window.setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        }
        break;
    }
    default:
        break;
    }
    return false;
}

// Events come in bursts (a window manager reparents, frames, moves and resizes the window at
// once): the placement is looked at once, after the burst.
void MainWindowPlacement::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &MainWindowPlacement::update, Qt::QueuedConnection);
}

void MainWindowPlacement::update()
{
    m_scheduled = false;
    const bool shown = m_window.isVisible();
    const DesktopReport desktop = desktopReport(nullptr);
    WindowFacts facts;
    if (const X11 *x = x11()) {
        facts = windowFacts(*x, m_window, m_expectedFrame);
    } else if (shown) {
        const QRect client = m_window.geometry();
        facts.client = desktop.units().toDevice(toRect(client));
        facts.report.clientPosition = facts.client->topLeft();
        const QMargins frame = frameOf(m_window) * desktop.scale;
        facts.report.frame = Margins{frame.left(), frame.top(), frame.right(), frame.bottom()};
    }
    const auto layOutFor = [&](LayoutSize size) {
        if (size == m_laidOutFor)
            return;
        m_laidOutFor = size;
        m_layOut(mainLayout(size.width, size.height));
    };
    if (desktop.compositorPlaces) {
        layOutFor(layoutFor(desktop, facts.report, m_window.width(), m_window.height()));
        return;
    }

    // A desktop that changed may be asked again, a bounded number of times.
    const Desktop now{desktop, facts.report.frame, facts.parent, facts.windowManager};
    if (now != m_desktop) {
        m_desktop = now;
        m_requestsLeft = MaxRequests;
        m_movesLeft = MaxRequests;
        m_requested.reset();
    }
    const WindowTarget target = placeWindow(desktop, facts.report);
    if (!shown) {
        // Shown first where it belongs, so that the window manager need not move or resize it
        // once it is on the screen.
        request(target.client);
        layOutFor(target.layout);
        return;
    }
    const std::optional<Rect> current = facts.client;
    const bool inPlace = current && *current == desktop.units().toDevice(target.client);
    // Moved or resized by someone else once it had settled: that is a change too, a bounded
    // number of times, so that a window manager that answers in two steps cannot start a loop.
    if (!inPlace && m_settled && m_movesLeft > 0) {
        --m_movesLeft;
        m_requestsLeft = MaxRequests;
        m_requested.reset();
    }
    m_settled = inPlace;
    const bool answered = m_requested == target.client && m_whenRequested == current;
    if (current && !inPlace && !facts.awaitingFrame && !answered && m_requestsLeft > 0) {
        --m_requestsLeft;
        m_requested = target.client;
        m_whenRequested = current;
        request(target.client);
    }
    layOutFor(layoutFor(desktop, facts.report, m_window.width(), m_window.height()));
}

void MainWindowPlacement::request(Rect client)
{
    const QRect rect = toQRect(client);
    // The fixed size first: taking it may resize the window from where the toolkit last saw it.
    m_window.setFixedSize(rect.size());
    if (QWindow *handle = m_window.windowHandle(); handle && m_window.isVisible())
        handle->setGeometry(rect);
    else
        m_window.setGeometry(rect);
}

QRect freeArea(const QScreen *screen)
{
    const DesktopReport desktop = desktopReport(screen);
    return toQRect(desktop.units().toLogical(cubiscope::freeArea(desktop)));
}

QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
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
