#include "WindowPlacement.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace cubiscope {
namespace {

// Division rounding toward minus and plus infinity, for positions on either side of an origin.
int floorDiv(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

int ceilDiv(int a, int b)
{
    return -floorDiv(-a, b);
}

// A property value as a length along an edge of `limit` pixels.
int clamped(std::uint32_t value, int limit)
{
    return static_cast<int>(std::min<std::uint32_t>(value, static_cast<std::uint32_t>(limit)));
}

// What the layout formulas take for a client area of this size in logical pixels, with this frame
// in device pixels round it.
LayoutSize outerLayout(int clientWidth, int clientHeight, Margins frame, Units units)
{
    const int frameWidth = units.logicalCeil(std::max(frame.left + frame.right, 0));
    const int frameHeight = units.logicalCeil(std::max(frame.top + frame.bottom, 0));
    return layoutSize(clientWidth + frameWidth, clientHeight + frameHeight, frameWidth,
                      frameHeight);
}

// The margins between a client area and a rectangle round it; none is negative.
Margins marginsBetween(Rect client, Rect outer)
{
    return {std::max(client.x - outer.x, 0), std::max(client.y - outer.y, 0),
            std::max(outer.right() - client.right(), 0),
            std::max(outer.bottom() - client.bottom(), 0)};
}

Rect grownBy(Rect client, Margins frame)
{
    return {client.x - frame.left, client.y - frame.top, client.width + frame.left + frame.right,
            client.height + frame.top + frame.bottom};
}

// The work area that a window manager works out from these struts on the whole screen: the screen
// less the widest strut along each of its edges.
Rect workAreaOf(const std::vector<Strut> &struts, Rect screen)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const Strut &strut : struts) {
        switch (strut.edge) {
        case Strut::Left:
            left = std::max(left, strut.area.right() - screen.x);
            break;
        case Strut::Right:
            right = std::max(right, screen.right() - strut.area.x);
            break;
        case Strut::Top:
            top = std::max(top, strut.area.bottom() - screen.y);
            break;
        case Strut::Bottom:
            bottom = std::max(bottom, screen.bottom() - strut.area.y);
            break;
        }
    }
    return {screen.x + left, screen.y + top, screen.width - left - right,
            screen.height - top - bottom};
}

} // namespace

std::vector<Strut> strutsOf(const std::vector<std::uint32_t> &property, int screenWidth,
                            int screenHeight, std::optional<Rect> dock)
{
    if (property.size() != 4 && property.size() != 12)
        return {};
    // Without the partial form, a strut runs along its whole edge.
    std::uint32_t along[8] = {
        0, std::uint32_t(screenHeight - 1), 0, std::uint32_t(screenHeight - 1),
        0, std::uint32_t(screenWidth - 1),  0, std::uint32_t(screenWidth - 1)};
    if (property.size() == 12)
        std::copy(property.begin() + 4, property.end(), along);
    const auto span = [](std::uint32_t start, std::uint32_t end, int limit) {
        const int from = clamped(start, limit);
        return std::pair{from, std::max(clamped(end, limit - 1) + 1 - from, 0)};
    };
    std::vector<Strut> struts;
    const Rect d = dock ? dock->intersected(Rect{0, 0, screenWidth, screenHeight}) : Rect{};
    // From where the dock stands out to each edge.
    const Rect toEdge[] = {{0, d.y, d.right(), d.height},
                           {d.x, d.y, screenWidth - d.x, d.height},
                           {d.x, 0, d.width, d.bottom()},
                           {d.x, d.y, d.width, screenHeight - d.y}};
    const bool nearEdge[] = {2 * d.right() <= screenWidth, 2 * d.x >= screenWidth,
                             2 * d.bottom() <= screenHeight, 2 * d.y >= screenHeight};
    const auto add = [&](Strut::Edge edge, Rect area) {
        if (area.isEmpty())
            return;
        if (!d.isEmpty() && nearEdge[edge])
            area = area.united(toEdge[edge]);
        struts.push_back({edge, area});
    };
    const int left = clamped(property[0], screenWidth);
    const int right = clamped(property[1], screenWidth);
    const int top = clamped(property[2], screenHeight);
    const int bottom = clamped(property[3], screenHeight);
    auto [y, h] = span(along[0], along[1], screenHeight);
    add(Strut::Left, {0, y, left, h});
    std::tie(y, h) = span(along[2], along[3], screenHeight);
    add(Strut::Right, {screenWidth - right, y, right, h});
    auto [x, w] = span(along[4], along[5], screenWidth);
    add(Strut::Top, {x, 0, w, top});
    std::tie(x, w) = span(along[6], along[7], screenWidth);
    add(Strut::Bottom, {x, screenHeight - bottom, w, bottom});
    // A dock that keeps something but stands away from it (a window manager has put it where
    // it puts any new window, for a while or for good) keeps the screen from the nearer edge
    // along which it runs to it too. One that keeps nothing is meant to stand over windows.
    const bool standsInIt = std::any_of(struts.begin(), struts.end(), [&](const Strut &strut) {
        return strut.area.intersected(d) == d;
    });
    if (!d.isEmpty() && !struts.empty() && !standsInIt) {
        // A dock wider than tall runs along the top or the bottom, else along a side.
        const Strut::Edge edge =
            d.width > d.height ? (d.y <= screenHeight - d.bottom() ? Strut::Top : Strut::Bottom)
                               : (d.x <= screenWidth - d.right() ? Strut::Left : Strut::Right);
        struts.push_back({edge, toEdge[edge]});
    }
    return struts;
}

std::optional<Strut> barStrut(Rect window, Rect monitor)
{
    const Rect on = window.intersected(monitor);
    if (on.isEmpty() || on.width != monitor.width || on.height > monitor.height / 4)
        return std::nullopt;
    if (on.y == monitor.y)
        return Strut{Strut::Top, on};
    if (on.bottom() == monitor.bottom())
        return Strut{Strut::Bottom, on};
    return std::nullopt;
}

bool freeAreaNeedsStruts(const DesktopReport &desktop)
{
    return !desktop.workArea || desktop.monitors > 1;
}

Rect freeArea(const DesktopReport &desktop)
{
    const Rect monitor = desktop.monitor;
    if (!freeAreaNeedsStruts(desktop)) {
        const Rect free = desktop.workArea->intersected(monitor);
        return free.isEmpty() ? monitor : free;
    }
    // Only the struts that reach into this monitor trim it, each from its own edge.
    int left = monitor.x;
    int top = monitor.y;
    int right = monitor.right();
    int bottom = monitor.bottom();
    for (const Strut &strut : desktop.struts) {
        if (strut.area.intersected(monitor).isEmpty())
            continue;
        switch (strut.edge) {
        case Strut::Left:
            left = std::max(left, strut.area.right());
            break;
        case Strut::Right:
            right = std::min(right, strut.area.x);
            break;
        case Strut::Top:
            top = std::max(top, strut.area.bottom());
            break;
        case Strut::Bottom:
            bottom = std::min(bottom, strut.area.y);
            break;
        }
    }
    Rect free{left, top, right - left, bottom - top};
    if (desktop.workArea && *desktop.workArea != workAreaOf(desktop.struts, desktop.screen)) {
        const Rect kept = free.intersected(*desktop.workArea);
        if (!kept.isEmpty())
            free = kept;
    }
    return free.isEmpty() ? monitor : free;
}

Rect Units::toDevice(Rect logical) const
{
    return {origin.x + (logical.x - origin.x) * scale, origin.y + (logical.y - origin.y) * scale,
            logical.width * scale, logical.height * scale};
}

Margins Units::toDevice(Margins logical) const
{
    return {logical.left * scale, logical.top * scale, logical.right * scale,
            logical.bottom * scale};
}

Rect Units::toLogical(Rect device) const
{
    const int left = ceilDiv(device.x - origin.x, scale);
    const int top = ceilDiv(device.y - origin.y, scale);
    const int right = floorDiv(device.right() - origin.x, scale);
    const int bottom = floorDiv(device.bottom() - origin.y, scale);
    return {origin.x + left, origin.y + top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

int Units::logicalFloor(int device) const
{
    return floorDiv(device, scale);
}

int Units::logicalCeil(int device) const
{
    return ceilDiv(device, scale);
}

std::optional<Margins> visibleFrame(const FrameReport &frame, Rect client)
{
    if (!frame.frameWindow) {
        if (!frame.reported && frame.border > 0)
            return Margins{frame.border, frame.border, frame.border, frame.border};
        return frame.reported;
    }
    const Margins window = marginsBetween(client, *frame.frameWindow);
    if (!frame.reported)
        return window;
    const Margins reported = *frame.reported;
    const int border = window.left - reported.left;
    const int overTitle = window.top - reported.top;
    constexpr int WidestHiddenBorder = 16;
    const bool evenBorder = border > 0 && border <= WidestHiddenBorder && overTitle >= 0 &&
                            overTitle <= border && window.right - reported.right == border &&
                            window.bottom - reported.bottom == border;
    if (!evenBorder)
        return reported;
    // The border shows where the window manager has put a window of its own into it.
    const Rect inside = grownBy(client, reported);
    const bool drawn =
        std::any_of(frame.frameParts.begin(), frame.frameParts.end(), [&](Rect part) {
            const Rect shown = part.intersected(*frame.frameWindow);
            return !shown.isEmpty() && shown.intersected(inside) != shown;
        });
    return drawn ? window : reported;
}

WindowTarget placeWindow(const DesktopReport &desktop, const WindowReport &window)
{
    const Rect free = freeArea(desktop);
    const Units units = desktop.units();
    if (desktop.compositorPlaces) {
        const Rect client = units.toLogical(free);
        return {free, units.toDevice(client), {client.width, client.height}, true};
    }
    const Margins frame = window.frame.value_or(Margins{});
    const Rect area = window.clientPosition
                          ? windowArea(free, {window.clientPosition->x - frame.left,
                                              window.clientPosition->y - frame.top})
                          : free;
    const Rect inside{area.x + frame.left, area.y + frame.top,
                      area.width - frame.left - frame.right,
                      area.height - frame.top - frame.bottom};
    // The whole logical pixels between the frame's sides, from its top-left corner where windows
    // can stand anywhere, else on the grid.
    Rect logical = units.toLogical(inside);
    logical.width = std::max(
        desktop.placesInDevicePixels ? units.logicalFloor(inside.width) : logical.width, 1);
    logical.height = std::max(
        desktop.placesInDevicePixels ? units.logicalFloor(inside.height) : logical.height, 1);
    Rect client = units.toDevice(logical);
    if (desktop.placesInDevicePixels)
        client = {inside.x, inside.y, client.width, client.height};
    const LayoutSize layout = outerLayout(logical.width, logical.height, frame, units);
    return {area, client, layout, false};
}

LayoutSize layoutFor(const DesktopReport &desktop, const WindowReport &window, int clientWidth,
                     int clientHeight)
{
    const Units units = desktop.units();
    const Margins frame = window.frame.value_or(Margins{});
    clientWidth = std::max(clientWidth, 1);
    clientHeight = std::max(clientHeight, 1);
    if (!window.clientPosition || desktop.compositorPlaces)
        return outerLayout(clientWidth, clientHeight, frame, units);
    // The client area's part on the free area, in logical pixels from the client's corner; on the
    // right and at the bottom the frame's border stays on the free area too. A window wholly
    // elsewhere (on another monitor) is laid out whole.
    const Rect free = freeArea(desktop);
    const Point at = *window.clientPosition;
    const int left = std::max(units.logicalCeil(free.x - at.x), 0);
    const int top = std::max(units.logicalCeil(free.y - at.y), 0);
    const int right = std::min(units.logicalFloor(free.right() - frame.right - at.x), clientWidth);
    const int bottom =
        std::min(units.logicalFloor(free.bottom() - frame.bottom - at.y), clientHeight);
    if (right <= left || bottom <= top)
        return outerLayout(clientWidth, clientHeight, frame, units);
    LayoutSize size = outerLayout(right - left, bottom - top, frame, units);
    size.origin = {left, top};
    return size;
}

} // namespace cubiscope
