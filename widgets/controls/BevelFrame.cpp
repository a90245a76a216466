/*
 * Sets the frame up once; QFrame's own painting does the rest.
 */
#include "BevelFrame.h"

namespace cubiscope {

BevelFrame::BevelFrame(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

} // namespace cubiscope
