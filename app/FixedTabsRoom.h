#pragma once

#include <QObject>

class QSpacerItem;
class QTabWidget;

// The window's fixed tabs lead to its pages: the tab widget keeps room for
// them whole at every interface size, so that only the pictures' tabs ever
// scroll. A tab widget is as narrow as its widest page allows; a strut in
// the first page widens that page's smallest width without replacing the
// other pages' own.
class FixedTabsRoom : public QObject
{
    Q_OBJECT

public:
    // Owned by `tabs`.
    FixedTabsRoom(QTabWidget *tabs, int fixedTabs);

public slots:
    // Measures the tabs again, as a new interface size gives them another
    // width.
    void update();

private:
    QTabWidget *tabs;
    int fixedTabs;
    // Owned by the first page's layout.
    QSpacerItem *strut;
};
