/*
 * Turns the tool state into the button's checked state, caption, font and text colour, all set
 * afresh on each showState() call.
 */
#include "EraserButton.h"

#include "QtImages.h"
#include "core/Colours.h"
#include "widgets/controls/ClassicLook.h"

namespace cubiscope {

EraserButton::EraserButton(QWidget *parent) : SpeedButton(parent)
{
    setText(QStringLiteral("Erase Cube"));
}

void EraserButton::showState(const ToolState &tools)
{
    setChecked(tools.EraserOn());
    // Starting from windowFont() rather than the button's own font drops the bold left by an
    // earlier On state.
    QFont font = windowFont();
    QPalette pal = palette();
    switch (tools.eraserLabel()) {
    case ToolState::EraserLabel::Initial:
        pal.setColor(QPalette::ButtonText, pal.color(QPalette::WindowText));
        setText(QStringLiteral("Erase Cube"));
        break;
    case ToolState::EraserLabel::Off:
        pal.setColor(QPalette::ButtonText, toQColor(colours::Black));
        setText(QStringLiteral("Erase Cube"));
        break;
    case ToolState::EraserLabel::On:
        pal.setColor(QPalette::ButtonText, toQColor(colours::Magenta));
        font.setBold(true);
        setText(QStringLiteral("ERASER ON"));
        break;
    }
    setFont(font);
    setPalette(pal);
}

} // namespace cubiscope
