/*
 * Keeps the picture, the tools and the drawing area's size in step. Presses change the picture
 * through pressAt, and m_hasDrawing then decides whether a resize may replace it. GridDrawn
 * separates the time before the first tick, when the picture is allocated but not yet painted
 * blank.
 */
#include "DrawingSession.h"

#include "Lattice.h"

#include <algorithm>

namespace cubiscope {

DrawingSession::DrawingSession(const std::vector<MaskedImage> &sprites, int width, int height)
    : m_sprites(sprites), m_areaWidth(std::max(width, 1)), m_areaHeight(std::max(height, 1))
{
    DrawBuffer = Raster(m_areaWidth, m_areaHeight);
}

Rect DrawingSession::firstTick()
{
    if (GridDrawn)
        return {};
    paintBlankPicture(DrawBuffer);
    GridDrawn = true;
    return DrawBuffer.bounds();
}

PressResult DrawingSession::press(int x, int y)
{
    const PressResult result = pressAt(DrawBuffer, m_sprites, Tools, x, y);
    // Before the first tick a change is painted over, so nothing drawn survives it.
    if (GridDrawn && !result.changed.isEmpty())
        m_hasDrawing = true;
    return result;
}

Rect DrawingSession::clearImage()
{
    Tools.reset();
    // The sizes differ when a resize left a drawing at its old size.
    if (DrawBuffer.width() != m_areaWidth || DrawBuffer.height() != m_areaHeight)
        DrawBuffer = Raster(m_areaWidth, m_areaHeight);
    paintBlankPicture(DrawBuffer);
    m_hasDrawing = false;
    return DrawBuffer.bounds();
}

void DrawingSession::selectShape(int shape)
{
    Tools.selectShape(shape);
}

void DrawingSession::toggleEraser()
{
    Tools.toggleEraser();
}

Rect DrawingSession::resizeDrawingArea(int width, int height)
{
    // Stored even when the picture is kept, because clearImage later takes its size from here.
    m_areaWidth = std::max(width, 1);
    m_areaHeight = std::max(height, 1);
    if (m_hasDrawing || (DrawBuffer.width() == m_areaWidth && DrawBuffer.height() == m_areaHeight))
        return {};
    DrawBuffer = Raster(m_areaWidth, m_areaHeight);
    // Before the first tick the new picture stays unpainted; firstTick paints it.
    if (!GridDrawn)
        return {};
    paintBlankPicture(DrawBuffer);
    return DrawBuffer.bounds();
}

void DrawingSession::release()
{
    DrawBuffer = Raster();
}

} // namespace cubiscope
