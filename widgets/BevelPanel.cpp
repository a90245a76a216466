/*
 * Each repaint draws two nested rings in the current palette's colours; swapping the pair for the
 * inner ring turns its bevel the other way.
 */
#include "BevelPanel.h"

#include "ClassicLook.h"

#include <QPainter>

namespace cubiscope {

BevelPanel::BevelPanel(QWidget *parent) : QWidget(parent) {}

void BevelPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    drawBevelRing(painter, rect(), pal.color(QPalette::Dark), pal.color(QPalette::Light));
    drawBevelRing(painter, rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Light),
                  pal.color(QPalette::Dark));
}

} // namespace cubiscope
