#pragma once

#include "widgets/controls/BevelPanel.h"

#include <array>
#include <vector>

class QButtonGroup;

namespace cubiscope {

class MaskedImage;
class SpeedButton;

// The shape palette: a panel of 64 picture buttons, SpeedButton1 .. SpeedButton64, one per cube
// sprite, in one exclusive group so that exactly one is down.
class ShapePalette final : public BevelPanel {
    Q_OBJECT

public:
    ShapePalette(const std::vector<MaskedImage> &sprites, QWidget *parent = nullptr);

    // Sets the button of `shape` down from code: no click, no signal.
    void select(int shape);
    SpeedButton *button(int shape) const { return m_buttons.at(static_cast<std::size_t>(shape)); }

Q_SIGNALS:
    // The user clicked the button of `shape` (0..63).
    void shapeClicked(int shape);

private:
    std::array<SpeedButton *, 64> m_buttons{};
};

} // namespace cubiscope
