#pragma once

#include <QWidget>

class QPushButton;

namespace cubiscope {

// A panel with a lowered outer bevel and a raised inner one, each one pixel wide, and a face in
// its parent's colour that hides what lies beneath it.
class BevelPanel : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("AccessibleRole", "Grouping")

public:
    explicit BevelPanel(QWidget *parent = nullptr);

    // A push button on the panel in the classic manner: no keyboard focus, never a default button,
    // the ampersand in its caption shown as it is.
    QPushButton *addPushButton(const QString &name, const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace cubiscope
