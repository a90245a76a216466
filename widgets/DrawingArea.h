#pragma once

#include <QWidget>

namespace cubiscope {

class Raster;

// The drawing area: shows the picture unscaled at its top-left corner, one picture pixel per
// logical pixel, as much of it as fits and silver beyond it, and reports pointer presses and
// moves in picture coordinates. It never changes the picture itself.
//
// It shows the picture it is made with, which must outlive it: the picture may change, also its
// size, but not go while the area is there. The main window declares the area after the
// drawing session that holds the picture, so that the area is destroyed first.
class DrawingArea final : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("AccessibleRole", "Canvas")

public:
    explicit DrawingArea(const Raster &picture, QWidget *parent = nullptr);

    // Until this is called the window's background shows through; from the next repaint on, the
    // area shows the picture.
    void showPicture() { m_shown = true; }

    // Whether `position` lies in the silver margin that an area larger than its picture shows
    // beyond it: no part of the picture, so nothing can be placed there.
    bool inMargin(QPoint position) const;

Q_SIGNALS:
    // A press of any pointer button on the picture (beyond a picture smaller than the area, a
    // press does nothing); the second press of a double click is a press too.
    void pressed(QPoint position);
    // Every move over the area, and moves beyond it while a press that began here is held.
    void moved(QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    const Raster &m_picture;
    bool m_shown = false;
};

} // namespace cubiscope
