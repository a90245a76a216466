/*
 * Paints a toggle button from back to front: face, bevel, picture, then caption. Two flags steer
 * the painting: isDown, true while the button is held, and isChecked, the lasting state.
 * setPicture keeps the picture in two forms, and paintEvent picks one by the screen's scale.
 */
#include "SpeedButton.h"

#include "ClassicLook.h"
#include "widgets/CrispPainting.h"

#include <QPainter>

#include <cmath>

namespace cubiscope {
namespace {

QBrush checkerBrush(const QPalette &palette)
{
    QImage pattern(2, 2, QImage::Format_RGB32);
    const QRgb face = palette.color(QPalette::Button).rgb();
    const QRgb light = palette.color(QPalette::Light).rgb();
    // Equal colours lie on the diagonals, so the tiled pattern alternates at every pixel in both
    // directions.
    pattern.setPixel(0, 0, face);
    pattern.setPixel(1, 1, face);
    pattern.setPixel(1, 0, light);
    pattern.setPixel(0, 1, light);
    return QBrush(pattern);
}

} // namespace

SpeedButton::SpeedButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void SpeedButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // Converted once here, so that repaints at a fractional scale need no conversion.
    m_pictureImage = picture.toImage();
    update();
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const QRect r = rect();
    const bool pressed = isDown();
    const bool down = isChecked();

    // The face inside the edges, which cover the rest.
    const QRect face = r.adjusted(2, 2, -2, -2);
    // A checked button that is pressed again gets the plain face, which makes the press visible
    // although the bevel stays sunken.
    if (down && !pressed) {
        painter.setBrushOrigin(0, 0);
        painter.fillRect(face, checkerBrush(pal));
    } else {
        painter.fillRect(face, pal.color(QPalette::Button));
    }
    drawBevel(painter, r, pal, pressed || down ? Bevel::Sunken : Bevel::Raised);

    const int shift = (pressed || down) ? 1 : 0;
    if (!m_picture.isNull()) {
        const QSize size = m_picture.deviceIndependentSize().toSize();
        // On a button 24 wide, a picture 20 wide starts at 2, or at 3 when shifted; one 28 wide
        // starts at -2 and covers the edges.
        const QPoint topLeft((width() - size.width()) / 2 + shift,
                             (height() - size.height()) / 2 + shift);
        // At a fractional scale the picture is drawn in whole blocks of device pixels, like the
        // drawing area's, rather than left to the toolkit's own scaling.
        if (devicePixelRatioF() == std::floor(devicePixelRatioF()))
            painter.drawPixmap(topLeft, m_picture);
        else
            drawCrisp(painter, topLeft, m_pictureImage, m_pictureImage.rect());
    }
    if (!text().isEmpty()) {
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(r.translated(shift, shift), Qt::AlignCenter, text());
    }
}

} // namespace cubiscope
