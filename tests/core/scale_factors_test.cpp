#include "app/ScaleFactors.h"

#include <gtest/gtest.h>

using namespace cubiscope;

TEST(ScaleFactors, RoundToWholeNumbersOfAtLeastOne)
{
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
