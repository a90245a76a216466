// Saving the picture of a 3840 × 2160 screen (3802 × 1892, a 21.6 MB file): our encoder and safe
// writer, Qt's own BMP writer (QImage::save) on the same pixels, and a plain write() of the same
// number of bytes, with and without putting them on disk. The side-by-side run times all of them
// in turn in each iteration and reports the ratios; "ours_over_plain" is the figure to watch.
//
// Files go to a temporary folder under TMPDIR (or /tmp); point TMPDIR at the disk that matters.

#include "core/BmpEncoder.h"
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/Raster.h"
#include "widgets/save/BmpFileWriter.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace cubiscope;

namespace {

// The drawing area of a 3840 × 2160 screen.
const Rect Area = mainLayout(3840, 2160).image;
const int Width = Area.width;
const int Height = Area.height;

const Raster &picture()
{
    static const Raster blank = blankPicture(Width, Height);
    return blank;
}

QString scratchFile(const char *name)
{
    static QTemporaryDir folder;
    return folder.filePath(QString::fromLatin1(name));
}

bool saveOurs()
{
    const QString file = scratchFile("ours.bmp");
    return writeBmpFile(file, picture(), identifyFile(QFile::encodeName(file).toStdString()))
        .written;
}

bool saveWithQImage()
{
    const QImage image(reinterpret_cast<const uchar *>(picture().constBits()), Width, Height,
                       Width * 4, QImage::Format_RGB32);
    return image.save(scratchFile("qimage.bmp"), "BMP");
}

// Writes as many bytes as our file has, in one call, to a file truncated first.
bool writePlain(bool sync)
{
    static const std::vector<char> bytes(bmpLayout(Width, Height)->fileSize, '\x5a');
    const QByteArray name = QFile::encodeName(scratchFile("plain.bin"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (sync)
        ok = ::fdatasync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

void BM_EncodeOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeBmp(picture(), [](std::span<const std::uint8_t> bytes) {
            benchmark::DoNotOptimize(bytes.data());
            return true;
        }));
    state.SetBytesProcessed(state.iterations() * bmpLayout(Width, Height)->fileSize);
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

void BM_SaveOursSideBySide(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    double ours = 0, qimage = 0, plain = 0, plainSynced = 0;
    auto timed = [](double &total, auto &&work) {
        const auto start = Clock::now();
        const bool ok = work();
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return ok;
    };
    for (auto _ : state) {
        const bool ok = timed(ours, saveOurs) && timed(qimage, saveWithQImage) &&
                        timed(plain, [] { return writePlain(false); }) &&
                        timed(plainSynced, [] { return writePlain(true); });
        if (!ok) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ours / runs;
    state.counters["qimage_ms"] = qimage / runs;
    state.counters["plain_ms"] = plain / runs;
    state.counters["plain_synced_ms"] = plainSynced / runs;
    state.counters["ours_over_plain"] = ours / plain;
    state.counters["ours_over_plain_synced"] = ours / plainSynced;
    state.counters["ours_over_qimage"] = ours / qimage;
}
BENCHMARK(BM_SaveOursSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
