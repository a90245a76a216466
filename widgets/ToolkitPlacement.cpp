// The placement's adapter on Wayland and on every platform other than X11: what the toolkit tells
// of the screens and of the window.

#include "PlacementAdapters.h"
#include "QtImages.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace cubiscope {
namespace {

class ToolkitAdapter final : public PlacementAdapter {
public:
    explicit ToolkitAdapter(QWidget &window) : m_window(window) {}

    Observation observe() override
    {
        Observation now;
        now.desktop = toolkitDesktopReport(QGuiApplication::primaryScreen());
        now.maximised = m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        m_units = now.desktop.units();
        if (!m_window.isVisible())
            return now;
        now.client = m_units.toDevice(toRect(m_window.geometry()));
        now.window.clientPosition = now.client->topLeft();
        const QWindow *handle = m_window.windowHandle();
        const QMargins frame = handle ? handle->frameMargins() : QMargins();
        now.window.frame =
            m_units.toDevice(Margins{frame.left(), frame.top(), frame.right(), frame.bottom()});
        return now;
    }

    void apply(const PlacementActions &actions) override
    {
        if (actions.unmaximise)
            m_window.setWindowState(m_window.windowState() &
                                    ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        // Where the compositor decides, a size is only a first guess.
        if (actions.place) {
            const QRect rect = toQRect(m_units.toLogical(*actions.place));
            if (actions.fixedSize) {
                m_window.setFixedSize(rect.size());
                m_window.setGeometry(rect);
            } else {
                m_window.resize(rect.size());
            }
        }
        if (actions.maximise)
            m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    }

private:
    QWidget &m_window;
    Units m_units; // as last observed; the toolkit places windows on their grid
};

} // namespace

DesktopReport toolkitDesktopReport(const QScreen *screen)
{
    DesktopReport report;
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    report.compositorPlaces =
        compositorPlaces(wayland ? WindowServer::Wayland : WindowServer::Other, report);
    if (!screen) {
        report.monitor = report.screen = {0, 0, 1024, 768};
        return report;
    }
    // A screen's top-left corner is the same in logical and device pixels; its size is not.
    report.scale = std::max(1, qRound(screen->devicePixelRatio()));
    const QRect monitor = screen->geometry();
    const Units units{{monitor.x(), monitor.y()}, report.scale};
    report.monitor = report.screen = units.toDevice(toRect(monitor));
    // The toolkit tells what is free on each screen.
    report.workArea = units.toDevice(toRect(screen->availableGeometry()));
    return report;
}

std::optional<Margins> toolkitFrame(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    if (!handle)
        return std::nullopt;
    const QMargins frame = handle->frameMargins();
    if (frame.isNull())
        return std::nullopt;
    return toolkitDesktopReport(handle->screen())
        .units()
        .toDevice(Margins{frame.left(), frame.top(), frame.right(), frame.bottom()});
}

std::unique_ptr<PlacementAdapter> toolkitPlacementAdapter(QWidget &window)
{
    return std::make_unique<ToolkitAdapter>(window);
}

} // namespace cubiscope
