#include "BevelPanel.h"

#include "ClassicLook.h"

#include <QPainter>
#include <QPushButton>

namespace cubiscope {

BevelPanel::BevelPanel(QWidget *parent) : QWidget(parent) {}

QPushButton *BevelPanel::addPushButton(const QString &name, const QString &caption)
{
    // A push button reads a single ampersand as a shortcut mark; doubled, it shows as itself.
    QString shown = caption;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto *button = new QPushButton(shown, this);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

void BevelPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    // The face is painted too: a panel hides whatever lies beneath it.
    painter.fillRect(rect().adjusted(2, 2, -2, -2), pal.color(QPalette::Window));
    drawBevel(painter, rect(), pal, Bevel::Panel);
}

} // namespace cubiscope
