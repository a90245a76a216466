#include "PageControl.h"

#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>

namespace cubiscope {
namespace {

class FixedWidthTabBar final : public QTabBar {
public:
    FixedWidthTabBar(int tabWidth, QWidget *parent) : QTabBar(parent), m_tabWidth(tabWidth)
    {
        setExpanding(false);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        setDrawBase(true);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        return {m_tabWidth, QTabBar::tabSizeHint(index).height()};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

private:
    int m_tabWidth;
};

} // namespace

PageControl::PageControl(int tabWidth, QWidget *parent) : QTabWidget(parent)
{
    auto *bar = new FixedWidthTabBar(tabWidth, this);
    setTabBar(bar);
    // Classic tabs and page frame in the window's own silver. The style is made after every
    // child, so it is destroyed after them.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        classic->setParent(this);
        setStyle(classic);
        bar->setStyle(classic);
    }
}

} // namespace cubiscope
