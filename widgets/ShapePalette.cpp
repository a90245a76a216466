#include "ShapePalette.h"

#include "QtImages.h"
#include "core/PaletteLayout.h"
#include "core/ShapeSprite.h"
#include "core/ToolState.h"
#include "widgets/controls/SpeedButton.h"

#include <QPixmap>

namespace cubiscope {

ShapePalette::ShapePalette(const std::vector<MaskedImage> &sprites, QWidget *parent)
    : BevelPanel(parent)
{
    setAccessibleName(QStringLiteral("Cube shapes"));
    for (int shape = 0; shape < ShapeCount; ++shape) {
        auto *button = new SpeedButton(this);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(shape + 1));
        // What a screen reader says of the button, since the picture says nothing to it.
        button->setAccessibleName(QString::fromStdString(shapeDescription(shape)));
        button->setGeometry(toQRect(paletteButtonGeometry(shape)));
        // The cube's faces, transparent round them, so that the button's own face shows there.
        button->setPicture(
            QPixmap::fromImage(toQImage(sprites.at(static_cast<std::size_t>(shape)))));
        connect(button, &SpeedButton::clicked, this, [this, shape] { Q_EMIT shapeClicked(shape); });
        m_buttons[static_cast<std::size_t>(shape)] = button;
    }
}

void ShapePalette::showState(const ToolState &tools)
{
    for (int shape = 0; shape < ShapeCount; ++shape)
        button(shape)->setChecked(shape == tools.CurrentShape());
}

} // namespace cubiscope
