/*
 * Paints the label's pixmap through drawCrisp, and leaves a label without one to QLabel.
 */
#include "PictureLabel.h"

#include "widgets/CrispPainting.h"

#include <QPainter>
#include <QStyle>

namespace cubiscope {

void PictureLabel::paintEvent(QPaintEvent *event)
{
    const QPixmap shown = pixmap();
    if (shown.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    const QImage picture = shown.toImage();
    QPainter painter(this);
    // The size counts picture pixels, each taken as one logical pixel.
    const QRect place =
        QStyle::alignedRect(layoutDirection(), alignment(), picture.size(), contentsRect());
    drawCrisp(painter, place.topLeft(), picture, picture.rect());
}

} // namespace cubiscope
