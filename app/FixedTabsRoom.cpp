#include "app/FixedTabsRoom.h"

#include <QLayout>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>

namespace {

// What the tab widget puts around its bar: the frame's edges and the bar's
// offset from them.
constexpr int FrameRoom = 12;

} // namespace

FixedTabsRoom::FixedTabsRoom(QTabWidget *tabs, int fixedTabs)
    : QObject(tabs)
    , tabs(tabs)
    , fixedTabs(fixedTabs)
    , strut(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed))
{
    tabs->widget(0)->layout()->addItem(strut);
    update();
}

void FixedTabsRoom::update()
{
    int width = FrameRoom;
    for (int index = 0; index < fixedTabs && index < tabs->count(); ++index)
        width += tabs->tabBar()->tabRect(index).width();
    if (strut->sizeHint().width() == width)
        return;
    strut->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    tabs->widget(0)->layout()->invalidate();
}
