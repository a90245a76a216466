#pragma once

#include "core/PlacementPolicy.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace cubiscope {

class PlacementAdapter;
struct MainLayout;

// Keeps the main window on what the desktop leaves free: the window, frame and title bar
// included, covers the free area of the primary monitor (the monitor less its panels, docks and
// task bars), and is always laid out for the client size it really has. What it asks of the
// desktop, and when, is the core's PlacementPolicy; this only wires the platform's adapter (the
// X server's, or the toolkit's on Wayland and elsewhere) to it: it looks again after each burst
// of events that may change what the adapter observes, and applies the policy's answer. Nothing
// here wakes the program while the desktop is still: it listens to the window server's events
// and the screens' signals, and never waits for an answer.
class MainWindowPlacement final : public QObject {
    Q_OBJECT

public:
    using LayOut = std::function<void(const MainLayout &)>;

    // Places `window` before it is shown and lays it out through `layOut`, now and whenever the
    // size it is laid out for changes.
    MainWindowPlacement(QWidget &window, LayOut layOut);
    ~MainWindowPlacement() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchScreens();
    void schedule();
    void update();

    QWidget &m_window;
    LayOut m_layOut;
    std::unique_ptr<PlacementAdapter> m_adapter;
    PlacementPolicy m_policy;
    QElapsedTimer m_clock; // when each observation was made
    QTimer m_lookAgain;    // when the policy asked to observe again
    bool m_scheduled = false;
};

} // namespace cubiscope
