// Starts a build or an installed copy of the program on a screen of its own (Xvfb, bare or under a
// window manager), waits until the main window shows the blank picture, and can then draw the
// tri-bar of the About page with the program's own cubes, click by click as a user would, and
// write the screen to a file. Pictures are checked whole: the drawing area must show exactly the
// blank picture, and then exactly the picture that the clicks stamp.
//
// The package test starts the installed program with it; scripts/make-screenshot.sh makes the
// README's screenshot with it.
//
// Usage: program_snapshot PROGRAM [--desktop NAME] [--size WIDTHxHEIGHT] [--tri-bar]
//                                 [--write FILE.ppm]
// Exit status: 0 when everything showed as it should, 1 when not (with the reason), 2 for usage.
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/PaletteLayout.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/TriBarPicture.h"
#include "support/MainWindowOnScreen.h"
#include "support/PictureText.h"
#include "support/XSession.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

using namespace cubiscope;
using namespace std::chrono_literals;
using test::MainWindowOnScreen;
using test::settledMainWindow;

namespace {

// The tri-bar's clicks, moved by whole lattice steps so that the figure stands in the middle of a
// drawing area of this size. A move by an even number of cells in both directions keeps every
// click on a lattice cell.
std::vector<RecipeStep> centredTriBar(Rect area)
{
    const int dc = (area.width - TriBarPictureWidth) / 2 - TriBarPictureOrigin.x;
    const int dd = (area.height - TriBarPictureHeight) / 2 - TriBarPictureOrigin.y;
    const int moveC = std::max(0, dc / GridStepX / 2 * 2);
    const int moveD = std::max(0, dd / GridStepY / 2 * 2);
    std::vector<RecipeStep> steps;
    for (RecipeStep step : triBarSteps()) {
        step.cell.c += moveC;
        step.cell.d += moveD;
        steps.push_back(step);
    }
    return steps;
}

int usage()
{
    std::cerr << "Usage: program_snapshot PROGRAM [--desktop NAME] [--size WIDTHxHEIGHT] "
                 "[--tri-bar] [--write FILE.ppm]\n";
    return 2;
}

int fail(const std::string &why)
{
    std::cerr << "program_snapshot: " << why << '\n';
    return 1;
}

// Shows the program on its own screen and checks what it shows; the exit status.
int snapshot(const std::string &program, const test::Desktop *desktop, int width, int height,
             bool triBar, const std::string &output)
{
    test::XSession session(width, height, desktop);
    if (!session.running())
        return fail("the X server or the desktop did not start");
    session.launch(program);
    const std::optional<MainWindowOnScreen> window = settledMainWindow(session, nullptr, 60s);
    if (!window)
        return fail("no window \"Cubiscope\" showed the blank picture");
    const Rect area = window->drawingArea();

    Raster expected = blankPicture(area.width, area.height);
    if (triBar) {
        const std::vector<MaskedImage> sprites = BuildShapeSprites();
        for (const RecipeStep &step : centredTriBar(area)) {
            const Point button = window->paletteButton(step.shape);
            session.click(button.x, button.y);
            // The middle of the cell: any point of it stamps on its lattice point.
            session.click(area.x + step.cell.c * GridStepX + GridStepX / 2,
                          area.y + step.cell.d * GridStepY + GridStepY / 2);
            stampShape(expected, sprites.at(static_cast<std::size_t>(step.shape)), step.cell);
        }
        // The pointer leaves the picture, which its cursor would otherwise hide in part.
        session.xdotool({"mousemove", std::to_string(window->client.right() - 2),
                         std::to_string(window->client.bottom() - 2)});
    }
    const auto drawnAsExpected = [&](const Raster &shot) { return shot == expected; };
    const Raster shown = session.waitForScreen(area, drawnAsExpected, 20s);
    const std::string difference = test::pictureDifference(shown, expected);
    if (!difference.empty())
        return fail("the drawing area does not show what it should: " + difference);

    if (!output.empty() && !test::writePpm(session.screenshot(), output))
        return fail("cannot write " + output);

    session.key("Escape");
    const int status = session.waitForExit(10s);
    if (status != 0)
        return fail("the program did not end with status 0 on Esc (" + std::to_string(status) +
                    ")");
    std::cout << "The program showed its window at " << window->client.width << " x "
              << window->client.height << ", with "
              << (triBar ? "the tri-bar drawn on the lattice" : "the blank lattice") << ".\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return usage();
    const std::string program = argv[1];
    std::string desktopName;
    std::string output;
    int width = 1024;
    int height = 768;
    bool triBar = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--desktop" && i + 1 < argc) {
            desktopName = argv[++i];
        } else if (option == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1)
                return usage();
        } else if (option == "--tri-bar") {
            triBar = true;
        } else if (option == "--write" && i + 1 < argc) {
            output = argv[++i];
        } else {
            return usage();
        }
    }

    const test::Desktop *desktop = nullptr;
    if (!desktopName.empty()) {
        for (const test::Desktop &known : test::desktops())
            if (known.name == desktopName)
                desktop = &known;
        if (!desktop)
            return fail("no desktop named " + desktopName);
        if (!desktop->installed())
            return fail(desktopName + " is not installed");
    }

    const int status = snapshot(program, desktop, width, height, triBar, output);
    // The session has ended everything it started and removed its folder, or said what it could
    // not.
    if (test::leftoversReported() > 0)
        return fail("the session left something behind");
    return status;
}
