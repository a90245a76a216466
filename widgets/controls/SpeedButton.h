#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

namespace cubiscope {

// A toggle button in the classic look: raised when up, sunken while pressed, sunken on a fine
// checker of button face and highlight while down; its picture or caption moves one pixel right
// and down when pressed or down. Only the primary button operates it, it takes no focus, and
// the picture, centred on the button, may cover its edges, as the shape pictures do.
//
// A click only reports itself: whether the button is down is the state it shows, which its owner
// sets (setChecked) from the state the click changed.
class SpeedButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SpeedButton(QWidget *parent = nullptr);

    // The picture; its transparent pixels let the button's face show.
    void setPicture(const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    QPixmap m_picture;
    QImage m_pictureImage; // the same, for drawing at fractional scales
};

} // namespace cubiscope
