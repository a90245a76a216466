#pragma once

#include <QLabel>

namespace cubiscope {

// A label that shows a picture (its pixmap), one picture pixel per logical pixel, sharp at every
// scale: each picture pixel a whole block of device pixels, where the toolkit's own label smooths
// a picture that it scales up, at 2 as at 1.5.
class PictureLabel final : public QLabel {
    Q_OBJECT

public:
    explicit PictureLabel(QWidget *parent = nullptr) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace cubiscope
