#pragma once

#include <QWidget>

namespace cubiscope {

// A panel with a lowered outer bevel and a raised inner one, each one pixel wide, in its
// parent's colour.
class BevelPanel final : public QWidget {
    Q_OBJECT

public:
    explicit BevelPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace cubiscope
