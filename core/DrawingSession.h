#pragma once

#include "Geometry.h"
#include "MaskedImage.h"
#include "Raster.h"
#include "Stamping.h"
#include "ToolState.h"

#include <vector>

namespace cubiscope {

// One drawing session: the picture `DrawBuffer`, the tool state and the rules by which the
// user's clicks change them. The main window's handlers call it and repaint the area that each
// operation returns; the fuzzer and the long-session test drive the same class.
//
// The picture is as large as the drawing area. It is blank from the first repaint tick on; a
// press before that tick changes a picture that the tick then paints over. A new layout gives
// the drawing area another size: while nothing is drawn the picture follows it, once something is
// drawn the picture is kept whole, at its own size, until Clear Image starts a new one at the
// drawing area's size.
class DrawingSession {
public:
    // `sprites` are the 64 shapes, by index; they must outlive the session.
    DrawingSession(const std::vector<MaskedImage> &sprites, int width, int height);

    const Raster &drawBuffer() const { return DrawBuffer; }
    const ToolState &toolState() const { return Tools; }
    bool gridDrawn() const { return GridDrawn; }
    // A stamp or an erase has changed the blank picture since it was last painted.
    bool hasDrawing() const { return m_hasDrawing; }

    // The first repaint tick: paints the blank picture, once. Returns the area to repaint, the
    // whole picture the first time and nothing after.
    Rect firstTick();

    // A press of any pointer button at (x, y) of the drawing area: stamps, erases or is refused
    // (and the caller beeps). Returns where the picture may have changed.
    PressResult press(int x, int y);

    // Clear Image: eraser off, the blank picture at the drawing area's size, the first shape
    // selected. Returns the area to repaint.
    Rect clearImage();

    // A palette button, and the Erase Cube toggle.
    void selectShape(int shape);
    void toggleEraser();

    // The drawing area now has this size (at least 1 × 1). Returns the area to repaint: the whole
    // new picture when the picture followed, nothing when it was kept.
    Rect resizeDrawingArea(int width, int height);

    // Exit: the picture is released; nothing may use it after this.
    void release();

private:
    const std::vector<MaskedImage> &m_sprites;
    Raster DrawBuffer;
    ToolState Tools;
    bool GridDrawn = false;
    bool m_hasDrawing = false;
    int m_areaWidth = 0; // the drawing area's size, which the picture takes when it may
    int m_areaHeight = 0;
};

} // namespace cubiscope
