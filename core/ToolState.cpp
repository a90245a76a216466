#include "ToolState.h"

#include "ShapeSprite.h"

namespace cubiscope {

void ToolState::selectShape(int index)
{
    if (index >= 0 && index < ShapeCount)
        CurrentShape = index;
    switchEraserOff();
}

void ToolState::toggleEraser()
{
    EraserOn = !EraserOn;
    eraserLabel = EraserOn ? EraserLabel::On : EraserLabel::Off;
}

void ToolState::reset()
{
    switchEraserOff();
    CurrentShape = 0;
}

void ToolState::switchEraserOff()
{
    EraserOn = false;
    eraserLabel = EraserLabel::Off;
}

} // namespace cubiscope
