// How long Help & About takes to make its pictures and to build a window, which happens on every
// click. Runs on the offscreen platform unless another is chosen.
#include "core/ShapeSprite.h"
#include "core/TriBarIcon.h"
#include "core/TriBarPicture.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/help/AboutAuthor.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace cubiscope;

static void BM_TriBarPicture(benchmark::State &state)
{
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    for (auto _ : state)
        benchmark::DoNotOptimize(splashPicture(sprites));
}
BENCHMARK(BM_TriBarPicture);

static void BM_TriBarIcon(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(triBarIconImage());
}
BENCHMARK(BM_TriBarIcon);

// Building a window with all its controls and texts, then destroying it; it is not shown.
static void BM_BuildHelpWindow(benchmark::State &state)
{
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    for (auto _ : state) {
        TAboutForm form(sprites);
        benchmark::DoNotOptimize(&form);
    }
}
BENCHMARK(BM_BuildHelpWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyClassicLook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
