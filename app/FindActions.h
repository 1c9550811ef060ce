#pragma once

#include <QObject>

#include <functional>

class FindBar;
class QAction;
class QWidget;

// The window's keys for finding, each with this one owner: Ctrl+F finds in
// the text in front when a text tab is in front and goes to the library
// search from every other tab; Ctrl+Shift+F always goes to the library
// search; F3 and Shift+F3 step through the matches of the find bar while
// it is open in front, and through the search's hits otherwise.
class FindActions : public QObject
{
    Q_OBJECT

public:
    struct Targets
    {
        // The find bar of the text tab in front, or none.
        std::function<FindBar *()> frontFindBar;
        // Brings the search tab to the front with the focus in its query.
        std::function<void()> searchLibrary;
        // Opens the next (+1) or previous (-1) hit of the search.
        std::function<void(int)> stepHit;
    };

    FindActions(QWidget *window, Targets targets);

    QAction *findAction() const { return findAct; }
    QAction *searchLibraryAction() const { return searchLibraryAct; }
    QAction *nextAction() const { return nextAct; }
    QAction *previousAction() const { return previousAct; }

private:
    void step(int by);

    Targets targets;
    QAction *findAct;
    QAction *searchLibraryAct;
    QAction *nextAct;
    QAction *previousAct;
};
