#pragma once

#include <cstdint>

namespace cubiscope {

// A pixel colour as 0xFFRRGGBB. The top byte is always 0xFF: pictures of such words are opaque
// pixels as windowing systems take them, so the screen shows them without a conversion.
using Rgb = std::uint32_t;

constexpr Rgb rgb(unsigned red, unsigned green, unsigned blue)
{
    return 0xFF000000u | (Rgb{red & 0xFFu} << 16) | (Rgb{green & 0xFFu} << 8) | Rgb{blue & 0xFFu};
}
constexpr unsigned redOf(Rgb c)
{
    return (c >> 16) & 0xFFu;
}
constexpr unsigned greenOf(Rgb c)
{
    return (c >> 8) & 0xFFu;
}
constexpr unsigned blueOf(Rgb c)
{
    return c & 0xFFu;
}

namespace colours {
inline constexpr Rgb Black = rgb(0, 0, 0);
inline constexpr Rgb White = rgb(255, 255, 255);
inline constexpr Rgb Silver = rgb(192, 192, 192); // background of the picture and the windows
inline constexpr Rgb Red = rgb(255, 0, 0);        // top face of a cube
inline constexpr Rgb Green = rgb(0, 255, 0);      // right face
inline constexpr Rgb Blue = rgb(0, 0, 255);       // left face
inline constexpr Rgb Magenta = rgb(255, 0, 255);  // caption of the switched-on eraser
} // namespace colours

} // namespace cubiscope
