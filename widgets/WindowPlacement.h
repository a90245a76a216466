#pragma once

#include "core/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>

class QScreen;
class QWidget;

namespace cubiscope {

struct MainLayout;

// Keeps the main window on what the desktop leaves free. Its contract: the window, frame and
// title bar included, covers the free area of the primary monitor (the monitor less its panels,
// docks and task bars), and is always laid out for the client size it really has. It asks the
// window manager for that place and size before it is shown, and again only when the desktop
// changes under it (a window manager appears, leaves or is replaced, the frame, the work area, the
// docks or the monitor change), at most MaxRequests times for each change and never twice for an
// answer the window manager has already given; and so again, up to MaxRequests times for each
// change of the desktop, when someone else moves or resizes it after it has settled. Where the
// window manager insists on another size (a tiling window manager), the window takes it. The
// reports come in device pixels from the X server and the toolkit's screens, and placeWindow()
// turns them into logical pixels once. Where the compositor places windows (Wayland) the window
// stays maximised and never asks for a size. Nothing here wakes the program while the desktop is
// still: it listens to the X server's events and the screens' signals.
class MainWindowPlacement final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    using LayOut = std::function<void(const MainLayout &)>;
    static constexpr int MaxRequests = 3;

    // Places `window` before it is shown and lays it out through `layOut`, now and whenever the
    // size it is laid out for changes.
    MainWindowPlacement(QWidget &window, LayOut layOut);
    ~MainWindowPlacement() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchScreens();
    void schedule();
    void update();
    void request(Rect client);

    QWidget &m_window;
    LayOut m_layOut;
    Margins m_expectedFrame; // what the window manager said it would draw, before showing
    bool m_scheduled = false;

    // What the desktop reported when the window last asked for a place, and what it asked.
    struct Desktop {
        DesktopReport desktop;
        std::optional<Margins> frame;
        std::uint32_t parent = 0;
        std::uint32_t windowManager = 0;
        friend bool operator==(const Desktop &, const Desktop &) = default;
    };
    std::optional<Desktop> m_desktop;
    int m_requestsLeft = MaxRequests;
    int m_movesLeft = MaxRequests;       // moves by someone else that may still be answered
    bool m_settled = false;              // the window stood where it belongs when last looked at
    std::optional<Rect> m_requested;     // the client area last asked for, logical
    std::optional<Rect> m_whenRequested; // where the client area stood then
    LayoutSize m_laidOutFor;
};

// What the desktop leaves free for windows on `screen` (the primary screen when none is given),
// in logical pixels: beside its panels, docks and task bars, the whole screen where there are
// none; 1024 × 768 where there is no screen at all.
QRect freeArea(const QScreen *screen = nullptr);

// The frame and title bar that the window manager (or, on Wayland, the toolkit itself) draws
// round the window, as far as it has told; none before then.
QMargins frameOf(const QWidget &window);

// Whether the compositor alone decides where windows go (Wayland), so that a window cannot place
// itself and is placed by its state (maximised) instead.
bool compositorPlacesWindows();

// Where a window's outer top-left corner goes so that its whole frame is centred on `area`.
QPoint centredOuterPosition(QSize clientSize, QMargins frame, QRect area);

} // namespace cubiscope
