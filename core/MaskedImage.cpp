/*
 * Keeps colours and mask in two equally long planes under one index, which does not check that (x,
 * y) lies inside.
 */
#include "MaskedImage.h"

#include <algorithm>

namespace cubiscope {

// A negative size becomes 0 before the planes are sized from it.
MaskedImage::MaskedImage(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_colours(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
                colours::Black),
      m_opaque(m_colours.size(), 0)
{}

void MaskedImage::setOpaque(int x, int y, Rgb colour)
{
    m_colours[index(x, y)] = colour;
    m_opaque[index(x, y)] = 1;
}

int MaskedImage::opaqueCount() const
{
    return static_cast<int>(std::count(m_opaque.begin(), m_opaque.end(), std::uint8_t{1}));
}

} // namespace cubiscope
