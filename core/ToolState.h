#pragma once

namespace cubiscope {

// What a press in the drawing area does: stamp shape `CurrentShape()`, or erase while
// `EraserOn()`. Only the palette, the eraser button, start-up and Clear Image change it, through
// the operations below; nothing else can, so the invariants hold after every event: the shape is
// one of the 64 (0..63), and the eraser is on exactly while its label says so.
class ToolState {
public:
    // How the eraser button is labelled. Until it is first relabelled its caption keeps the
    // window's own text colour; afterwards it is black or, while the eraser is on, magenta.
    enum class EraserLabel { Initial, Off, On };

    int CurrentShape() const { return m_currentShape; }
    bool EraserOn() const { return m_eraserLabel == EraserLabel::On; }
    EraserLabel eraserLabel() const { return m_eraserLabel; }

    // A shape button was clicked: select its shape (one outside the 64 keeps the shape selected)
    // and switch the eraser off.
    void selectShape(int index);
    // The eraser button was clicked.
    void toggleEraser();
    // Clear Image: eraser off, first shape selected.
    void reset();

    friend bool operator==(const ToolState &, const ToolState &) = default;

private:
    int m_currentShape = 0;
    // The eraser's state and its label in one: the label alone says whether it is on.
    EraserLabel m_eraserLabel = EraserLabel::Initial;
};

} // namespace cubiscope
