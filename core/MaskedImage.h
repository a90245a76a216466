#pragma once

#include "Colours.h"

#include <cstdint>
#include <vector>

namespace cubiscope {

// A small picture with a one-bit transparency mask, like a sprite or a cursor. Transparent pixels
// hold black in the colour plane; transparency comes from the mask alone.
class MaskedImage {
public:
    MaskedImage() = default;
    MaskedImage(int width, int height); // all transparent

    int width() const { return m_width; }
    int height() const { return m_height; }

    bool isOpaque(int x, int y) const { return m_opaque[index(x, y)] != 0; }
    Rgb colour(int x, int y) const { return m_colours[index(x, y)]; }

    void setOpaque(int x, int y, Rgb colour);

    int opaqueCount() const;

    friend bool operator==(const MaskedImage &, const MaskedImage &) = default;

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_colours;
    std::vector<std::uint8_t> m_opaque;
};

} // namespace cubiscope
