#include "ClassicLook.h"
#include "triangles.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Whole device pixels per picture pixel keep the picture sharp on fractional scales.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication app(argc, argv);
    cubiscope::applyClassicLook(app);
    cubiscope::TCubiscope window;
    window.show();
    return app.exec();
}
