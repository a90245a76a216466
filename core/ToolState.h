#pragma once

namespace cubiscope {

// What a press in the drawing area does: stamp shape `CurrentShape`, or erase while `EraserOn`.
// Only the palette, the eraser button, start-up and Clear Image change it; every change goes
// through these operations, so the invariants (CurrentShape in 0..63, the eraser's label
// following EraserOn) hold after every event.
class ToolState {
public:
    // How the eraser button is labelled. Until it is first relabelled its caption keeps the
    // window's own text colour; afterwards it is black or, while the eraser is on, magenta.
    enum class EraserLabel { Initial, Off, On };

    int CurrentShape = 0;
    bool EraserOn = false;
    EraserLabel eraserLabel = EraserLabel::Initial;

    // A shape button was clicked: select its shape and switch the eraser off.
    void selectShape(int index);
    // The eraser button was clicked.
    void toggleEraser();
    // Clear Image: eraser off, first shape selected.
    void reset();

    friend bool operator==(const ToolState &, const ToolState &) = default;

private:
    void switchEraserOff();
};

} // namespace cubiscope
