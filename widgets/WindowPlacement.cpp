#include "WindowPlacement.h"

#include "DesktopService.h"
#include "PlacementAdapters.h"
#include "core/Layout.h"
#include "core/PlacementTrace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace cubiscope {

namespace {
// What the placement saw and did, off unless asked for
// (QT_LOGGING_RULES=cubiscope.placement.debug=true).
Q_LOGGING_CATEGORY(placementTrace, "cubiscope.placement", QtWarningMsg)
} // namespace

MainWindowPlacement::MainWindowPlacement(QWidget &window, LayOut layOut)
    : QObject(&window), m_window(window), m_layOut(std::move(layOut))
{
    m_clock.start();
    m_lookAgain.setSingleShot(true);
    m_lookAgain.setTimerType(Qt::PreciseTimer);
    connect(&m_lookAgain, &QTimer::timeout, this, &MainWindowPlacement::schedule);
    setMainWindow(&m_window);
    m_adapter = desktopPlatform().adapter(m_window, [this] { schedule(); });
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

MainWindowPlacement::~MainWindowPlacement() = default;

void MainWindowPlacement::watchScreens()
{
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        connect(primary, &QScreen::geometryChanged, this, &MainWindowPlacement::schedule,
                Qt::UniqueConnection);
        connect(primary, &QScreen::availableGeometryChanged, this, &MainWindowPlacement::schedule,
                Qt::UniqueConnection);
    }
}

bool MainWindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Sent before the window is mapped: a frame that the window manager has told of by now
        // still goes into the first place asked for.
        update();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        schedule();
        break;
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
    Observation now = m_adapter->observe();
    now.time = m_clock.elapsed();
    const PlacementActions actions = m_policy.observe(now);
    qCDebug(placementTrace, "%s", describe(now).c_str());
    qCDebug(placementTrace, "%s", describe(actions).c_str());
    if (actions.observeAgain)
        m_lookAgain.start(int(std::max<std::int64_t>(*actions.observeAgain, 0)));
    else
        m_lookAgain.stop();
    m_adapter->apply(actions);
    if (actions.layOut)
        m_layOut(mainLayout(*actions.layOut));
}

} // namespace cubiscope
