// Writes the tri-bar icon as PNG files for the hicolor icon theme: 32 × 32 as drawn, and larger
// sizes scaled by whole factors, each icon pixel a square block, so that they stay crisp.
// Usage: make_icons OUTPUT_DIR NAME  (writes OUTPUT_DIR/<size>x<size>/apps/NAME.png)

#include "core/TriBarIcon.h"
#include "widgets/QtImages.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

using namespace cubiscope;

constexpr int Factors[] = {1, 2, 4, 8};

// Each icon pixel becomes a factor × factor block: whole factors without smoothing copy pixels.
QImage scaledIcon(const MaskedImage &icon, int factor)
{
    return toQImage(icon).scaled(icon.width() * factor, icon.height() * factor,
                                 Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR NAME\n", argv[0]);
        return 2;
    }
    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const MaskedImage icon = triBarIconImage();
    for (int factor : Factors) {
        const QString size =
            QStringLiteral("%1x%2").arg(icon.width() * factor).arg(icon.height() * factor);
        const QString dir = outputDir + QStringLiteral("/") + size + QStringLiteral("/apps");
        const QString file = dir + QStringLiteral("/") + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !scaledIcon(icon, factor).save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
