#include "PixelBlocks.h"

#include <cmath>

namespace cubiscope {

PixelBlocks::PixelBlocks(double scale) : m_scale(scale > 0 && std::isfinite(scale) ? scale : 1) {}

bool PixelBlocks::whole() const
{
    return m_scale == std::floor(m_scale);
}

int PixelBlocks::edge(int logical) const
{
    return static_cast<int>(std::floor(logical * m_scale + 0.5));
}

int PixelBlocks::logicalAt(int device) const
{
    // A first guess from the scale, then settled against the edges themselves, so that both
    // directions agree wherever rounding falls.
    int logical = static_cast<int>(std::floor((device + 0.5) / m_scale));
    while (edge(logical) > device)
        --logical;
    while (edge(logical + 1) <= device)
        ++logical;
    return logical;
}

} // namespace cubiscope
