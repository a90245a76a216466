#include "ScaleFactors.h"
#include "SessionBus.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/triangles.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // On Wayland with a toolkit that hears of fractional scales, the window is drawn at the
    // compositor's own scale, pictures in whole blocks of device pixels, so that nothing is
    // shrunk afterwards. Elsewhere whole device pixels per picture pixel keep the picture sharp:
    // the policy rounds the screens' own densities, and factors set by hand are rounded too.
    if (cubiscope::keepsFractionalScales(qVersion(), cubiscope::platformChoice(argc, argv))) {
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        cubiscope::useOwnRoundingPolicy();
    } else {
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::Round);
        cubiscope::useWholeScaleFactors();
    }
    cubiscope::useOnlyARunningSessionBus();
    QApplication app(argc, argv);
    cubiscope::applyClassicLook(app);
    cubiscope::TCubiscope window;
    window.show();
    return app.exec();
}
