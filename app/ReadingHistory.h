#pragma once

#include "store/TextAnchor.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QTextEdit;
class QWidget;

// The texts the reader opened, in order, for going back and forward as in a
// browser: each step returns to a text at the place it was left. Back and
// forward are the window's keys (Alt+Left and Alt+Right), the mouse's thumb
// buttons and two tool bar buttons, whose arrows point the way of a
// right-to-left window (back to the right).
class ReadingHistory : public QObject
{
    Q_OBJECT

public:
    // Where a text was read: the reading tab or a search hit.
    enum class Where { Reading, Hit };
    struct Entry
    {
        Where where = Where::Reading;
        QString textId;
        TextAnchor place;
    };
    static constexpr int MaxEntries = 100;

    // `pane` gives each kind's pane, `shownId` the text a pane shows now.
    ReadingHistory(QWidget *window, std::function<QTextEdit *(Where)> pane, std::function<QString(Where)> shownId);

    QAction *backAction() const { return backAct; }
    QAction *forwardAction() const { return forwardAct; }
    const QList<Entry> &entries() const { return list; }
    int currentIndex() const { return current; }

    // Text `id` was opened in `where`; nothing when it is the text there now.
    void visit(Where where, const QString &id);
    // Keeps where the reader stands in a pane about to show another text.
    void leaving(Where where);

public slots:
    void back();
    void forward();

signals:
    // Open `entry`'s text in its place; the history does not record it.
    void goTo(const ReadingHistory::Entry &entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int by);
    void keepPlace();
    void updateActions();
    void paintArrows();

    QWidget *window;
    std::function<QTextEdit *(Where)> pane;
    std::function<QString(Where)> shownId;
    QAction *backAct;
    QAction *forwardAct;
    QList<Entry> list;
    int current = -1;
    bool going = false;
};
