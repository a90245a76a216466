// Replays every drawing session the fuzzer starts from (its corpus) and every one it once failed
// on (its regressions) through the same checks, in the ordinary build; and presses far outside
// the picture, where the fuzzer once found the lattice arithmetic overflowing.
#include "core/Raster.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "core/ToolState.h"
#include "fuzz/SessionCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace fs = std::filesystem;

TEST(FuzzSessions, EveryCommittedSessionKeepsThePictureRules)
{
    for (const char *folder : {"corpus/core", "regressions/core"}) {
        const fs::path dir = fs::path(CUBISCOPE_FUZZ_SESSIONS) / folder;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        std::vector<fs::path> files;
        for (const fs::directory_entry &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(cubiscope::test::checkSession(bytes.data(), bytes.size()), "") << file;
        }
    }
}

// Presses far outside the picture, up to the ends of the int range, draw nothing, and the cell's
// lattice rule still decides between a stamp and a refusal.
TEST(FarPresses, DrawNothingAndFollowTheLatticeRule)
{
    using namespace cubiscope;
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    struct Case {
        int x;
        int y;
        bool eraser;
        PressOutcome outcome;
    };
    const Case cases[] = {
        {Max, 0, false, PressOutcome::Stamped},
        {Max, Max - 17, false, PressOutcome::Stamped},
        {Max, Max, false, PressOutcome::Refused},
        {Min, Min, false, PressOutcome::Refused},
        {Min, Min + 17, false, PressOutcome::Stamped},
        {-100000, 35, false, PressOutcome::Refused},
        {0, Max, true, PressOutcome::Erased},
        {Min, 0, true, PressOutcome::Erased},
        {5000, -5000, true, PressOutcome::Erased},
    };
    const std::vector<MaskedImage> sprites = BuildShapeSprites();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << ", " << c.y);
        // A picture full of cube faces, so that any fill that did start would show.
        Raster picture(120, 80);
        picture.setFillColour(colours::Silver);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                picture.setPixel(x, y, (x + y) % 3 == 0 ? colours::Red : colours::Blue);
        const Raster before = picture;
        ToolState tools;
        if (c.eraser)
            tools.toggleEraser();
        const PressResult result = pressAt(picture, sprites, tools, c.x, c.y);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_TRUE(result.changed.isEmpty());
        EXPECT_EQ(picture, before);
    }
}
