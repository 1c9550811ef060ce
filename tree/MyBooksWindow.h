#pragma once

#include <QDialog>
#include <QStringList>

class DBModel;
class DbTreeView;
class LibraryAccess;

// The user's own books, the user-books node and its subtree, in an editable
// tree that never reaches the library's own content: add, rename, move,
// merge, order and delete for ever, but no trash (a book restored from it
// would land outside the user-books node).
class MyBooksWindow : public QDialog
{
    Q_OBJECT

public:
    MyBooksWindow(LibraryAccess *library, QWidget *parent = nullptr);

    DBModel *model;
    DbTreeView *tree;

signals:
    // Passed on from the library after each change committed while the
    // window is open.
    void itemsChanged(const QStringList &ids);
};
