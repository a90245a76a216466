/*
 * Gives a tab widget a tab bar whose size hints replace each tab's width with one fixed number and
 * keep the height Qt computes.
 */
#include "PageControl.h"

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
    // Has to come before the first addTab, since QTabWidget takes a new bar only while it is
    // empty.
    setTabBar(new FixedWidthTabBar(tabWidth, this));
}

} // namespace cubiscope
