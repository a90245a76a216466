#include "ScaleFactors.h"
#include "SessionBus.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/triangles.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Whole device pixels per picture pixel keep the picture sharp on fractional scales: the
    // policy rounds the screens' own densities, and factors set by hand are rounded too.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    cubiscope::useWholeScaleFactors();
    cubiscope::useOnlyARunningSessionBus();
    QApplication app(argc, argv);
    cubiscope::applyClassicLook(app);
    cubiscope::TCubiscope window;
    window.show();
    return app.exec();
}
