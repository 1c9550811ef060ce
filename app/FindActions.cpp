#include "app/FindActions.h"

#include "app/WindowAction.h"
#include "search/FindBar.h"

#include <QAction>
#include <QWidget>

FindActions::FindActions(QWidget *window, Targets given)
    : QObject(window)
    , targets(std::move(given))
{
    findAct = WindowAction::make(window, QStringLiteral("findAct"), QStringLiteral(u"یافتن"),
                                 {QKeySequence(Qt::CTRL | Qt::Key_F)});
    searchLibraryAct = WindowAction::make(window, QStringLiteral("searchLibraryAct"),
                                          QStringLiteral(u"جستجو در کتابخانه"),
                                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    nextAct = WindowAction::make(window, QStringLiteral("nextFoundAct"), QStringLiteral(u"یافته بعدی"),
                                 {QKeySequence(Qt::Key_F3)});
    previousAct = WindowAction::make(window, QStringLiteral("previousFoundAct"), QStringLiteral(u"یافته قبلی"),
                                     {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    connect(findAct, &QAction::triggered, this, [this] {
        if (FindBar *bar = targets.frontFindBar())
            bar->open();
        else
            targets.searchLibrary();
    });
    connect(searchLibraryAct, &QAction::triggered, this, [this] { targets.searchLibrary(); });
    connect(nextAct, &QAction::triggered, this, [this] { step(1); });
    connect(previousAct, &QAction::triggered, this, [this] { step(-1); });
}

void FindActions::step(int by)
{
    FindBar *bar = targets.frontFindBar();
    if (bar && bar->isOpen()) {
        if (by > 0)
            bar->next();
        else
            bar->previous();
        return;
    }
    targets.stepHit(by);
}
