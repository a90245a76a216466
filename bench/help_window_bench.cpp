// How long Help & About takes to make its pictures and to build a window, which happens on every
// click, and, with --memory, what opening and closing many windows leaves behind. Runs on the
// offscreen platform unless another is chosen; the memory figures mean most on a real X server:
//   xvfb-run -a -s '-screen 0 1024x768x24' env QT_QPA_PLATFORM=xcb
//       build/release/bench/help_window_bench --memory [CYCLES [WINDOWS]]
#include "core/ShapeSprite.h"
#include "core/TriBarIcon.h"
#include "core/TriBarPicture.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/help/AboutAuthor.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

namespace {

// The yardstick: the least a Qt program does for a similar window, five tabs of text boxes that
// scroll, a picture and labels, in the toolkit's own look, with nothing shared between windows.
QWidget *minimalFiveTabWindow()
{
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Five tabs"));
    window->setFixedSize(401, 224);
    auto *tabs = new QTabWidget(window);
    tabs->setGeometry(8, 8, 385, 209);
    for (int page = 0; page < 4; ++page) {
        auto *text = new QPlainTextEdit;
        text->setPlainText(
            QStringLiteral("A line of help text, long enough to wrap in the box.\n").repeated(24));
        text->setReadOnly(true);
        tabs->addTab(text, QStringLiteral("Page %1").arg(page + 1));
    }
    auto *about = new QWidget;
    auto *picture = new QLabel(about);
    QImage image(161, 153, QImage::Format_RGB32);
    image.fill(Qt::gray);
    picture->setPixmap(QPixmap::fromImage(image));
    for (int line = 0; line < 6; ++line)
        (new QLabel(QStringLiteral("Label %1").arg(line), about))->move(192, 9 + 24 * line);
    tabs->addTab(about, QStringLiteral("About"));
    return window;
}

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Opens `windows` windows at a time, switches through every tab of the first five and closes
// them all, `cycles` times; prints the resident memory after each cycle and the growth per window
// from the first cycle to the last.
void measureCycles(const char *name, const std::function<QWidget *()> &open, int cycles,
                   int windows)
{
    std::vector<long> resident;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        std::vector<QWidget *> openWindows;
        for (int i = 0; i < windows; ++i) {
            QWidget *window = open();
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            openWindows.push_back(window);
        }
        settle();
        for (int i = 0; i < std::min(windows, 5); ++i) {
            auto *tabs = openWindows[static_cast<std::size_t>(i)]->findChild<QTabWidget *>();
            for (int tab = 0; tabs && tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                settle();
            }
        }
        for (QWidget *window : openWindows)
            window->close();
        settle();
        resident.push_back(residentKiB());
        std::printf("%-8s cycle %2d  RSS %8.1f MiB\n", name, cycle + 1,
                    static_cast<double>(resident.back()) / 1024);
    }
    const long growth = resident.back() - resident.front();
    std::printf("%-8s after %d cycles of %d windows: %+.1f MiB from the first cycle, %+.0f bytes "
                "per window\n",
                name, cycles, windows, static_cast<double>(growth) / 1024,
                cycles > 1 ? static_cast<double>(growth) * 1024 / ((cycles - 1) * windows) : 0.0);
    std::fflush(stdout);
}

// Each kind of window in a process of its own, so that neither inherits the other's memory.
int memoryFigures(int argc, char *argv[], int cycles, int windows)
{
    std::printf("Resident memory after each cycle of %d windows opened, tabs switched in 5 and all "
                "closed (platform %s)\n",
                windows, qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    int status = 0;
    for (const bool help : {false, true}) {
        const pid_t child = fork();
        if (child == 0) {
            QApplication app(argc, argv);
            if (help) {
                applyClassicLook(app);
                const std::vector<MaskedImage> sprites = BuildShapeSprites();
                const auto showForm = [&] { return showAboutForm(sprites); };
                measureCycles("help", showForm, cycles, windows);
                destroyAboutForms();
            } else {
                measureCycles("minimal", minimalFiveTabWindow, cycles, windows);
            }
            std::_Exit(0);
        }
        int childStatus = 1;
        if (child < 0 || waitpid(child, &childStatus, 0) != child || childStatus != 0)
            status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
        const int cycles = argc > 2 ? std::max(2, std::atoi(argv[2])) : 40;
        const int windows = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;
        return memoryFigures(argc, argv, cycles, windows);
    }
    QApplication app(argc, argv);
    applyClassicLook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
