#pragma once

#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeView>

class DBModel;
class LibraryAccess;
class QAction;
class QCompleter;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolBar;

// The view over a DBModel in one of four configurations fixed at
// construction: read-only browser (neither flag), editable tree (`editable`),
// trash tree (both flags) and the user's books (`editable` and `userBooks`:
// editing that never leaves the user-books node, and deleting for ever
// instead of the trash). It owns the actions that start the editing
// operations and a find bar that a window may place in its own layout.
// Every edit goes through LibraryAccess and is shown in place; the
// read-only browser instead follows LibraryAccess::itemsChanged, so what
// another window stores shows in it as a reload would show it.
class DbTreeView : public QTreeView
{
    Q_OBJECT

public:
    enum class Configuration { ReadOnly, Editable, Trash, UserBooks };

    DbTreeView(LibraryAccess *library, QWidget *parent, DBModel *model, bool editable, bool trashView);
    DbTreeView(LibraryAccess *library, QWidget *parent, DBModel *model, Configuration configuration);
    ~DbTreeView() override;

    // The display text of `column` in the row of `index`, under the same parent.
    QString cellText(int column, const QModelIndex &index) const;

    // Builds the six cells of an item's row, loads its stored subtree below
    // it and places it: "parent" as the last child of the current item,
    // "title" after the current item's last sibling, "top" as the last
    // top-level row; any other placement places nothing.
    void insertItemRow(const QString &id, const QString &parentId, const QString &bookId, const QString &type,
                       const QString &name, const QString &placement, bool makeCurrent);

    LibraryAccess *library;
    DBModel *model;
    bool editable;
    bool trashView;
    bool userBooks;
    // Set by a restore in the trash window: the opening tree must reload.
    bool reloadMark = false;

    QAction *addAct;
    QAction *addFolderAct;
    QAction *toTopAct;
    QAction *chooseAct;
    QAction *moveHereAct;
    QAction *mergeAct;
    QAction *orderAct;
    QAction *toTrashAct;
    QAction *showTrashAct;
    QAction *restoreAct;
    QAction *deleteAct;
    QAction *emptyTrashAct;
    QAction *nextAct;
    QAction *previousAct;
    // Offered by the read-only browser on the user-books node and below it.
    QAction *myBooksAct;
    // Offered by the read-only browser on a folder and the user-books node:
    // searchWithinRequested() for the row under the menu.
    QAction *searchHereAct;

    // The model's own pictures, which the rows this view adds show.
    QIcon folderIcon;
    QIcon fileIcon;
    // The name cells of the chosen rows: a row that left the model since
    // (trash, merge, reload) turns invalid and is never written.
    QList<QPersistentModelIndex> chosen;

    QLabel *findLabel;
    QLineEdit *findEdit;
    QToolBar *findToolBar;
    QHBoxLayout *findBar;
    // Persistent indexes: a hit whose row leaves the model (removal, reload)
    // turns invalid and is passed over by next and previous.
    QList<QPersistentModelIndex> findHits;
    int findPos = 0;
    QCompleter *completer;

signals:
    void edited();
    // The reader asked to search only within folder `id`, named `name`.
    void searchWithinRequested(const QString &id, const QString &name);

public slots:
    void addChildOnExpanded(QModelIndex index);
    void hiddenColumn();
    void choiseToMoveDBItem();
    void getChildsId();
    void moveDBItem();
    void mergeDBItem();
    void SetOrdering();
    void restore();
    void emptyTrash();
    void showTrash();
    void deletePermantly();
    void addDBItemF();
    void addDBItem();
    void editItem(QModelIndex index);
    void setToTopLevel();
    void MoveToTrashDBItem();
    void findTree();
    void findTreeNext();
    void findTreePrevious();

    // Whether `index`'s row is among those chosen for moving or merging.
    bool isChosen(const QModelIndex &index) const;

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // Chosen rows are drawn in italics, underlined, until they are moved.
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Repaints the whole width of `index`'s row, its indentation with it.
    void updateWholeRow(const QModelIndex &index);
    // Loads the tree again with the same rows open and the same row current.
    void reloadKeepingPlace();
    // The editing actions of the editable tree and of the trash tree; the
    // slots do nothing in any other configuration.
    bool editingTree() const { return editable && !trashView; }
    bool trashTree() const { return editable && trashView; }
    // Operations that may take an item out of the user-books node.
    bool leavesUserBooksAllowed() const { return editingTree() && !userBooks; }
    // Whether `index` is the user-books node or lies below it.
    bool inUserBooks(const QModelIndex &index) const;
    void showBrowserMenu(const QPoint &position);
    void searchWithinMenuRow();
    // The row the browser's menu was shown for.
    QPersistentModelIndex menuRow;
    // The ids of `items`, in order.
    QStringList idsOf(const QList<QPersistentModelIndex> &items) const;
    void addItem(bool asFolder);
    // The name cells of the selected rows in selection order, the fixed
    // user-books node left out: it is not a stored row.
    QList<QPersistentModelIndex> selectedItems() const;
    // The chosen items still in the tree, in list order.
    QList<QPersistentModelIndex> chosenItems() const;
    void forgetChosen();
    bool isInsideChosen(const QModelIndex &target, const QList<QPersistentModelIndex> &items);
    void removeItemRows(const QList<QPersistentModelIndex> &items);
    // The items' names, each on a line of its own, for a question box.
    QString itemNames(const QList<QPersistentModelIndex> &items) const;
    // Stores `items` below `parentId`, each at the end of its new siblings,
    // then shows them there: their rows are built once every item stands at
    // its new place, so that a moved folder does not bring along a chosen
    // descendant that has moved out of it; then the old rows go. False when
    // nothing was stored.
    bool reparent(const QList<QPersistentModelIndex> &items, const QString &parentId, const QString &placement,
                  bool makeCurrent);

    void buildActions(QObject *owner);
    void buildCompleter();
    void buildFindBar();
    void showHit(int position);
};
