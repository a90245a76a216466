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

// What decides the platform on which the toolkit will draw, read before it starts.
struct PlatformChoice {
    std::string_view argument;    // the value of a -platform argument, if any
    std::string_view setting;     // QT_QPA_PLATFORM, if set
    std::string_view sessionType; // XDG_SESSION_TYPE, if set
    bool waylandDisplay = false;  // WAYLAND_DISPLAY is set
};

// The platform choice of this process: its arguments and its environment.
PlatformChoice platformChoice(int argc, const char *const *argv);

// Whether the program keeps a fractional scale factor rather than rounding it to a whole number:
// where the toolkit (`qtVersion`, as "6.8.2") is 6.5 or later and will draw on Wayland. There the
// compositor asks for fractional scales, and a window drawn at a whole scale larger than asked
// would be shrunk by the compositor and blurred; the pictures are drawn in whole blocks of device
// pixels instead. Elsewhere, on X11 and with an older toolkit, which knows no fractional scale
// on Wayland, whole scales keep the pictures as they always were.
bool keepsFractionalScales(std::string_view qtVersion, const PlatformChoice &platform);

// Drops a rounding policy set in the environment, so that the program's own holds. Must run
// before the toolkit starts.
void useOwnRoundingPolicy();

// Rounds the scale factors set in the environment (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS) and
// drops a rounding policy set there, so that the program's own rounding holds. Must run before
// the toolkit starts.
void useWholeScaleFactors();

} // namespace cubiscope
