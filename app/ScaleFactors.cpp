#include "ScaleFactors.h"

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
    if (error != std::errc() || stop != end || !(factor > 0 && factor <= LargestFactor))
        return std::string(text);
    const int whole = static_cast<int>(std::floor(factor + 0.5));
    return std::to_string(whole < 1 ? 1 : whole);
}

} // namespace

std::string wholeScaleFactors(std::string_view setting)
{
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = setting.find(';', start);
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

void useWholeScaleFactors()
{
    unsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
        if (const char *setting = std::getenv(name))
            setenv(name, wholeScaleFactors(setting).c_str(), 1);
    }
}

} // namespace cubiscope
