#pragma once

#include <QLabel>

namespace cubiscope {

// A label that shows a picture (its pixmap), one picture pixel per logical pixel, as sharp at
// fractional scales as at whole ones: there every picture pixel is a whole block of device pixels,
// where the toolkit's own label would smooth it.
class PictureLabel final : public QLabel {
    Q_OBJECT

public:
    explicit PictureLabel(QWidget *parent = nullptr) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace cubiscope
