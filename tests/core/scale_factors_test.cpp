/*
 * Checks two decisions about display scaling through tables of inputs and expected results. One
 * rewrites a scale setting, given as text, with whole factors; the other decides from the toolkit
 * version and platform choice whether fractional factors may stay.
 */
#include "app/ScaleFactors.h"

#include <gtest/gtest.h>

using namespace cubiscope;

TEST(ScaleFactors, RoundToWholeNumbersOfAtLeastOne)
{
    // Halves round up, so 2.5 gives 3, and small factors such as 0.25 are raised to 1. Screen
    // names, separators and a trailing semicolon survive, while spaces around a number are
    // dropped.
    struct Case {
        const char *setting;
        const char *whole;
    };
    const Case cases[] = {
        {"2", "2"},
        {"1.5", "2"},
        {"1.49", "1"},
        {"2.5", "3"},
        {"1.25", "1"},
        {"0.5", "1"},
        {"0.25", "1"},
        {" 1.75 ", "2"},
        {"DP-1=1.5;HDMI-1=1.25", "DP-1=2;HDMI-1=1"},
        {"1.5;2.75;", "2;3;"},
        // Not positive numbers: left for the toolkit to reject.
        {"", ""},
        {"0", "0"},
        {"-2", "-2"},
        {"big", "big"},
        {"1.5x", "1.5x"},
        {"nan", "nan"},
        {"1e9", "1e9"},
        {"DP-1=;=2.5", "DP-1=;=3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wholeScaleFactors(c.setting), c.whole) << '"' << c.setting << '"';
}

// Fractional scales are kept where the toolkit is 6.5 or later and draws on Wayland, chosen by
// argument, by setting or, with neither, by the session.
TEST(ScaleFactors, FractionalOnlyWhereTheToolkitDrawsOnWaylandFrom6_5)
{
    struct Case {
        const char *version;
        PlatformChoice platform;
        bool fractional;
    };
    // The argument outranks the setting, which outranks the session type; the last flag decides
    // only when all three are empty. Version parts compare as numbers, so 6.10.1 counts as later
    // than 6.5, and an empty or unreadable version gives false.
    const Case cases[] = {
        {"6.8.2", {"", "wayland", "", true}, true},
        {"6.5.0", {"", "wayland-egl", "", false}, true},
        {"6.10.1", {"", "wayland;xcb", "", true}, true},
        {"6.4.2", {"", "wayland", "wayland", true}, false},
        {"5.15.8", {"", "wayland", "", true}, false},
        {"6.8.2", {"", "xcb", "wayland", true}, false},
        {"6.8.2", {"", "offscreen:configfile=a.json", "", false}, false},
        {"6.8.2", {"xcb", "wayland", "", true}, false},
        {"6.8.2", {"wayland", "xcb", "x11", false}, true},
        {"6.8.2", {"", "", "wayland", true}, true},
        {"6.8.2", {"", "", "", true}, true},
        {"6.8.2", {"", "", "x11", true}, false},
        {"6.8.2", {"", "", "", false}, false},
        {"", {"", "wayland", "", true}, false},
        {"six", {"", "wayland", "", true}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keepsFractionalScales(c.version, c.platform), c.fractional)
            << c.version << " -platform '" << c.platform.argument << "' QT_QPA_PLATFORM '"
            << c.platform.setting << "' XDG_SESSION_TYPE '" << c.platform.sessionType << "'";
}
