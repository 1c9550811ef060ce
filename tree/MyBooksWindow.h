#pragma once

#include <QDialog>
#include <QStringList>

class DBConnection;
class DBModel;
class DbTreeView;

// The user's own books, the user-books node and its subtree, in an editable
// tree that never reaches the library's own content: add, rename, move,
// merge, order and delete for ever, but no trash (a book restored from it
// would land outside the user-books node).
class MyBooksWindow : public QDialog
{
    Q_OBJECT

public:
    MyBooksWindow(DBConnection *db, QWidget *parent = nullptr);

    DBModel *model;
    DbTreeView *tree;

signals:
    // Passed on from the tree after each committed change.
    void itemsChanged(const QStringList &ids);
};
