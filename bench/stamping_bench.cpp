// Stamping and erasing cubes, and flood filling a large region, on the picture of a 3840 × 2160
// screen (3802 × 1892). Where OpenCV is found at configure time, its flood fill runs on the same
// picture in the same program, and the ratio of the two is reported.

#include "core/DrawingSession.h"
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/MaskedImage.h"
#include "core/Raster.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <utility>
#include <vector>

#ifdef CUBISCOPE_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using namespace cubiscope;

namespace {

// The drawing area of a 3840 × 2160 screen.
const Rect Area = mainLayout(3840, 2160).image;
const int Width = Area.width;
const int Height = Area.height;

const std::vector<MaskedImage> &sprites()
{
    static const std::vector<MaskedImage> all = BuildShapeSprites();
    return all;
}

// Every lattice cell of the picture, row by row.
std::vector<Cell> latticeCells()
{
    std::vector<Cell> cells;
    for (int d = 0; GridStepY * d < Height; ++d)
        for (int c = d % 2; GridStepX * c < Width; c += 2)
            cells.push_back({c, d});
    return cells;
}

void BM_StampShape(benchmark::State &state)
{
    Raster picture = blankPicture(Width, Height);
    const std::vector<Cell> cells = latticeCells();
    std::size_t i = 0;
    for (auto _ : state) {
        const Cell cell = cells[i % cells.size()];
        benchmark::DoNotOptimize(stampShape(picture, sprites()[i % ShapeCount], cell));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StampShape);

// A press of the mouse as the window handles it, through its drawing session, stamping on every
// lattice cell in turn.
void BM_PressToStamp(benchmark::State &state)
{
    DrawingSession session(sprites(), Width, Height);
    session.firstTick();
    const std::vector<Cell> cells = latticeCells();
    session.selectShape(21);
    std::size_t i = 0;
    for (auto _ : state) {
        const Cell cell = cells[i++ % cells.size()];
        benchmark::DoNotOptimize(session.press(GridStepX * cell.c + 15, GridStepY * cell.d + 8));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PressToStamp);

// Erasing one cube of a picture full of them; the cube is put back, untimed, after each erase.
void BM_EraseCube(benchmark::State &state)
{
    Raster picture = blankPicture(Width, Height);
    const std::vector<Cell> cells = latticeCells();
    for (std::size_t i = 0; i < cells.size(); ++i)
        stampShape(picture, sprites()[i % ShapeCount], cells[i]);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ % cells.size();
        benchmark::DoNotOptimize(eraseCube(picture, cells[k]));
        state.PauseTiming();
        stampShape(picture, sprites()[k % ShapeCount], cells[k]);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EraseCube);

// One flood fill of the blank picture's background: 7.19 million pixels round 3,600 dots. Each
// run fills the region with the other of two colours, so nothing needs restoring.
void BM_FloodFill(benchmark::State &state)
{
    Raster picture = blankPicture(Width, Height);
    Rgb from = colours::Silver;
    Rgb to = colours::Red;
    long filled = 0;
    for (auto _ : state) {
        picture.setFillColour(to);
        benchmark::DoNotOptimize(picture.floodFill(1, 1, from));
        std::swap(from, to);
        filled += static_cast<long>(Width) * Height;
    }
    state.SetItemsProcessed(filled);
    state.counters["pixels"] = static_cast<double>(Width) * Height;
}
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond);

#ifdef CUBISCOPE_HAVE_OPENCV

// The same picture's memory seen as one 32-bit value a pixel, which OpenCV fills exactly (no
// tolerance) with 4-connectivity, as ours does.
cv::Mat asMat(Raster &picture)
{
    return cv::Mat(picture.height(), picture.width(), CV_32SC1, picture.bits());
}

void BM_OpenCvFloodFill(benchmark::State &state)
{
    Raster picture = blankPicture(Width, Height);
    cv::Mat mat = asMat(picture);
    Rgb to = colours::Red;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cv::floodFill(mat, cv::Point(1, 1), cv::Scalar(static_cast<int>(to))));
        to = to == colours::Red ? colours::Silver : colours::Red;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(Width) * Height);
}
BENCHMARK(BM_OpenCvFloodFill)->Unit(benchmark::kMillisecond);

// Both fills, timed in the same runs on the same picture, and checked to give the same result;
// the counter "ratio" is our time over OpenCV's (below 1: ours is faster). Times are the thread's
// processor time, which other work on a busy machine disturbs least.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_FloodFillOursOverOpenCv(benchmark::State &state)
{
    Raster ours = blankPicture(Width, Height);
    Raster theirs = blankPicture(Width, Height);
    cv::Mat mat = asMat(theirs);
    double oursSeconds = 0;
    double theirSeconds = 0;
    Rgb from = colours::Silver;
    Rgb to = colours::Red;
    for (auto _ : state) {
        ours.setFillColour(to);
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(ours.floodFill(1, 1, from));
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(
            cv::floodFill(mat, cv::Point(1, 1), cv::Scalar(static_cast<int>(to))));
        const double t2 = threadSeconds();
        oursSeconds += t1 - t0;
        theirSeconds += t2 - t1;
        std::swap(from, to);
    }
    if (!(ours == theirs))
        state.SkipWithError("the two fills differ");
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * oursSeconds / runs;
    state.counters["opencv_ms"] = 1000 * theirSeconds / runs;
    state.counters["ratio"] = oursSeconds / theirSeconds;
}
BENCHMARK(BM_FloodFillOursOverOpenCv)->Unit(benchmark::kMillisecond);

#endif

} // namespace

BENCHMARK_MAIN();
