/*
 * Changes the selected shape and the eraser together where one choice must end the other.
 */
#include "ToolState.h"

#include "ShapeSprite.h"

namespace cubiscope {

void ToolState::selectShape(int index)
{
    if (index >= 0 && index < ShapeCount)
        m_currentShape = index;
    m_eraserLabel = EraserLabel::Off;
}

void ToolState::toggleEraser()
{
    // Initial counts as off, so the first toggle gives On.
    m_eraserLabel = EraserOn() ? EraserLabel::Off : EraserLabel::On;
}

void ToolState::reset()
{
    m_eraserLabel = EraserLabel::Off;
    m_currentShape = 0;
}

} // namespace cubiscope
