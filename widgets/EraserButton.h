#pragma once

#include "core/ToolState.h"
#include "widgets/controls/SpeedButton.h"

namespace cubiscope {

// Erase Cube: a toggle button with a caption that tells whether the eraser is on. Its three
// looks follow the tool state: as first shown, the window's own text colour; once switched off,
// black "Erase Cube"; while on, down, with a bold magenta "ERASER ON".
class EraserButton final : public SpeedButton {
    Q_OBJECT

public:
    explicit EraserButton(QWidget *parent = nullptr);

    // Takes the look that the tool state calls for.
    void showState(const ToolState &tools);
};

} // namespace cubiscope
