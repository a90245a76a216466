#pragma once

#include <QFrame>

namespace cubiscope {

// A sunken edge, one pixel wide, round another control that lies within it. It only decorates:
// to assistive technology it is filler, neither a window nor a group.
class BevelFrame final : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("AccessibleRole", "Whitespace")

public:
    explicit BevelFrame(QWidget *parent = nullptr);
};

} // namespace cubiscope
