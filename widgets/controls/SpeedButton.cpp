#include "SpeedButton.h"

#include "ClassicLook.h"
#include "core/Layout.h"

#include <QPainter>

namespace cubiscope {
namespace {

void drawEdges(QPainter &painter, QRect r, const QColor &outerTopLeft,
               const QColor &outerBottomRight, const QColor &innerTopLeft,
               const QColor &innerBottomRight)
{
    drawBevelRing(painter, r, outerTopLeft, outerBottomRight);
    drawBevelRing(painter, r.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight);
}

QBrush checkerBrush(const QPalette &palette)
{
    QImage pattern(2, 2, QImage::Format_RGB32);
    const QRgb face = palette.color(QPalette::Button).rgb();
    const QRgb light = palette.color(QPalette::Light).rgb();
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
    update();
}

QSize SpeedButton::sizeHint() const
{
    return m_picture.isNull() ? QSize(CaptionButtonWidth, CaptionButtonHeight)
                              : m_picture.deviceIndependentSize().toSize();
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const QRect r = rect();
    const bool pressed = isDown();
    const bool down = isChecked();

    if (down && !pressed) {
        painter.fillRect(r, pal.color(QPalette::Button));
        painter.setBrushOrigin(0, 0);
        painter.fillRect(r.adjusted(2, 2, -2, -2), checkerBrush(pal));
    } else {
        painter.fillRect(r, pal.color(QPalette::Button));
    }

    if (pressed || down)
        drawEdges(painter, r, pal.color(QPalette::Dark), pal.color(QPalette::Light),
                  pal.color(QPalette::Shadow), pal.color(QPalette::Button));
    else
        drawEdges(painter, r, pal.color(QPalette::Light), pal.color(QPalette::Shadow),
                  pal.color(QPalette::Midlight), pal.color(QPalette::Dark));

    const int shift = (pressed || down) ? 1 : 0;
    if (!m_picture.isNull()) {
        const QSize size = m_picture.deviceIndependentSize().toSize();
        const QPoint topLeft((width() - size.width()) / 2 + shift,
                             (height() - size.height()) / 2 + shift);
        painter.drawPixmap(topLeft, m_picture);
    }
    if (!text().isEmpty()) {
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(r.translated(shift, shift), Qt::AlignCenter, text());
    }
}

} // namespace cubiscope
