#pragma once

#include <string>
#include <string_view>

namespace cubiscope {

// A scale factor setting with every factor rounded to a whole number, at least 1, halves
// rounding up: "1.5" becomes "2", "DP-1=1.25;HDMI-1=2.5" becomes "DP-1=1;HDMI-1=3". A whole
// number of screen pixels per picture pixel keeps the picture sharp. Takes one factor (as
// QT_SCALE_FACTOR holds it) or a list separated by ';' whose entries may name their screen (as
// QT_SCREEN_SCALE_FACTORS); anything that is not a positive number is left as it is.
std::string wholeScaleFactors(std::string_view setting);

// Rounds the scale factors set in the environment (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS) and
// drops a rounding policy set there, so that the program's own rounding holds. Must run before
// the toolkit starts.
void useWholeScaleFactors();

} // namespace cubiscope
