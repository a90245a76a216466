/*
 * Decides whether fractional scale factors may stay and, where they may not, rounds those held in
 * the environment. platformChoice gathers arguments and variables as views, which
 * keepsFractionalScales weighs together with the toolkit's version; useWholeScaleFactors puts each
 * variable that is set through wholeScaleFactors, which works entry by entry. The views point into
 * argv and the environment's own storage, so a choice must be used before those variables change.
 */
#include "ScaleFactors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace cubiscope {
namespace {

// Far beyond any screen's density; larger numbers are left to the toolkit's own checks.
constexpr double LargestFactor = 1000;

std::string wholeFactor(std::string_view text)
{
    std::string_view number = text;
    while (!number.empty() && number.front() == ' ')
        number.remove_prefix(1);
    while (!number.empty() && number.back() == ' ')
        number.remove_suffix(1);
    double factor = 0;
    const char *end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, factor);
    // The range is tested in the negative so that NaN, which from_chars accepts, is refused too.
    // The upper bound also keeps the cast to int within range.
    if (error != std::errc() || stop != end || !(factor > 0 && factor <= LargestFactor))
        return std::string(text);
    // 2.5 gives floor(3.0) = 3, while 0.3 gives floor(0.8) = 0, which is raised to 1.
    const int whole = static_cast<int>(std::floor(factor + 0.5));
    return std::to_string(whole < 1 ? 1 : whole);
}

// The leading whole number of `text` and what follows its dot; -1 where there is none.
int leadingNumber(std::string_view &text)
{
    int number = -1;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc())
        return -1;
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    return number;
}

// A platform's name without the options that may follow it, of the first of several.
std::string_view platformName(std::string_view setting)
{
    // Where neither separator occurs, both finds give npos and substr takes the whole setting.
    return setting.substr(0, std::min(setting.find(';'), setting.find(':')));
}

std::string_view environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

PlatformChoice platformChoice(int argc, const char *const *argv)
{
    PlatformChoice choice;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            choice.argument = argv[i + 1];
    }
    choice.setting = environment("QT_QPA_PLATFORM");
    choice.sessionType = environment("XDG_SESSION_TYPE");
    choice.waylandDisplay = !environment("WAYLAND_DISPLAY").empty();
    return choice;
}

bool keepsFractionalScales(std::string_view qtVersion, const PlatformChoice &platform)
{
    // Each call consumes its number and dot, so major must be read first: "6.8.2" gives 6 and
    // leaves "8.2". A missing number is -1 and counts as too old.
    const int major = leadingNumber(qtVersion);
    const int minor = leadingNumber(qtVersion);
    if (major < 6 || (major == 6 && minor < 5))
        return false;
    // The toolkit takes the platform named first, and without one, the session's own.
    std::string_view name = platformName(platform.argument);
    if (name.empty())
        name = platformName(platform.setting);
    if (name.empty()) {
        if (platform.sessionType == "wayland")
            return true;
        // WAYLAND_DISPLAY decides only where no session type is named; a type such as "x11"
        // outweighs it.
        return platform.sessionType.empty() && platform.waylandDisplay;
    }
    return name.starts_with("wayland");
}

std::string wholeScaleFactors(std::string_view setting)
{
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = setting.find(';', start);
        // For the last entry end is npos, and the oversized length makes substr take all that
        // remains.
        std::string_view entry = setting.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            result += entry.substr(0, equals + 1);
            entry.remove_prefix(equals + 1);
        }
        result += wholeFactor(entry);
        if (end == std::string_view::npos)
            return result;
        result += ';';
        start = end + 1;
    }
}

void useOwnRoundingPolicy()
{
    unsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
}

void useWholeScaleFactors()
{
    useOwnRoundingPolicy();
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
        if (const char *setting = std::getenv(name))
            setenv(name, wholeScaleFactors(setting).c_str(), 1);
    }
}

} // namespace cubiscope
