#pragma once

#include "widgets/controls/BevelPanel.h"

#include <array>
#include <vector>

namespace cubiscope {

class MaskedImage;
class SpeedButton;
class ToolState;

// The shape palette: a panel of 64 picture buttons, SpeedButton1 .. SpeedButton64, one per cube
// sprite. It shows the tool state: the button of the chosen shape is down, every other one up.
class ShapePalette final : public BevelPanel {
    Q_OBJECT

public:
    ShapePalette(const std::vector<MaskedImage> &sprites, QWidget *parent = nullptr);

    // Sets the button of the tool state's shape down and every other one up: no click, no signal.
    void showState(const ToolState &tools);
    SpeedButton *button(int shape) const { return m_buttons.at(static_cast<std::size_t>(shape)); }

Q_SIGNALS:
    // The user clicked the button of `shape` (0..63).
    void shapeClicked(int shape);

private:
    std::array<SpeedButton *, 64> m_buttons{};
};

} // namespace cubiscope
