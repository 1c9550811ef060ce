#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QLineEdit;
class QMenu;
class QStringListModel;

// The last searches of a query box, newest first: offered as the reader
// types (a completer on the box) and from a drop-down at its end, which
// also clears them.
class SearchHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxEntries = 30;
    static constexpr int MaxLength = 1000;

    // Serves `box`, which keeps its object name and its own behaviour.
    explicit SearchHistory(QLineEdit *box);

    const QStringList &entries() const { return list; }
    void setEntries(const QStringList &entries);
    // `query` was searched: it goes first, once.
    void add(const QString &query);
    void clear();

    // The drop-down of the box: the searches, then «پاک کردن تاریخچه».
    QMenu *menu() const { return dropDown; }
    QAction *menuAction() const { return openAct; }
    QAction *clearAction() const { return clearAct; }

signals:
    void changed();
    // A search was chosen from the drop-down: it is in the box, to be run.
    void chosen(const QString &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refillMenu();
    void showMenu();

    QLineEdit *box;
    QStringList list;
    QStringListModel *model;
    QMenu *dropDown;
    QAction *openAct;
    QAction *clearAct;
};
