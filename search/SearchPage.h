#pragma once

#include "search/SearchOutcome.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class DBSearch;
class LibraryAccess;
class QAction;
class QModelIndex;
class ReadingPane;
class ResultDelegate;
class SearchResults;
namespace Ui {
class SearchPage;
}

// The search tab: the query box and its button, the count, the list of hits
// and the pane that shows an opened hit with the searched words marked.
// It reads the library through LibraryAccess and searches through DBSearch.
class SearchPage : public QWidget
{
    Q_OBJECT

public:
    SearchPage(const LibraryAccess *library, DBSearch *search, QWidget *parent = nullptr);
    ~SearchPage() override;

    // The last search's outcome; before the first, a count of nothing.
    const SearchOutcome &outcome() const { return last; }
    // The hit shown in the pane; an empty id when none is shown.
    struct OpenHit
    {
        QString id;
        QString title;
    };
    OpenHit openHit() const;
    // The pane an opened hit is shown in (textBrowser_2).
    ReadingPane *hitPane() const;
    // Next and previous hit (F3, Shift+F3): keys for the whole window, which
    // adds them, since the page is hidden behind other tabs.
    QList<QAction *> windowActions() const;

public slots:
    // Runs a search with the text of the query box; an empty box does nothing.
    void on_pushButton_clicked();
    void on_lineEdit_returnPressed();
    // Shows the hit in `index`'s row in the pane, its words marked.
    void on_tableView_clicked(const QModelIndex &index);
    // Opens the next (+1) or previous (-1) hit, round the ends.
    void stepHit(int step);
    // Puts the focus in the query box with its text selected.
    void focusQuery();

signals:
    // A hit was opened by a key of the whole window: the page wants to be
    // the tab in front.
    void frontRequested();

private:
    std::unique_ptr<Ui::SearchPage> ui;
    const LibraryAccess *library;
    DBSearch *search;
    SearchResults *results;
    ResultDelegate *delegate;
    QAction *nextHitAct;
    QAction *previousHitAct;
    SearchOutcome last;
    // The row of the hit shown in the pane, or -1.
    int openRow = -1;
};
