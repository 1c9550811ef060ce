#pragma once

#include "search/DBSearch.h"
#include "search/HitPlaces.h"
#include "search/SearchOutcome.h"
#include "search/SearchScope.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class LibraryAccess;
class QAction;
class QModelIndex;
class ReadingPane;
class ResultDelegate;
class SearchHistory;
class SearchResults;
namespace Ui {
class SearchPage;
}

// The search tab: the query box and its button, the order of the hits, the
// count, the list of hits with the book and folder of each, the line that
// says when the search is kept to one book, and the pane that shows an
// opened hit with the searched words marked. It reads the library through
// LibraryAccess and searches through DBSearch.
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
    // The order chosen in comboBoxOrder.
    SearchOutcome::Order order() const;
    // Where searches look now.
    const SearchScope &scope() const { return within; }
    // The last searches of the query box.
    SearchHistory *history() const { return searches; }
    // Opens the hit of text `id` again when the list holds one.
    bool reopenHit(const QString &id);

public slots:
    // Runs a search with the text of the query box; an empty box does nothing.
    void on_pushButton_clicked();
    void on_lineEdit_returnPressed();
    // Shows the hit in `index`'s row in the pane, its words marked.
    void on_tableView_clicked(const QModelIndex &index);
    // Opens the next (+1) or previous (-1) hit, round the ends; the window
    // gives it F3 and Shift+F3.
    void stepHit(int step);
    // Puts the focus in the query box with its text selected.
    void focusQuery();
    // Chooses the order of the hits; the hits shown are put in it.
    void setOrder(SearchOutcome::Order order);
    // Keeps searches to folder `id` (named `name`) and what lies below it,
    // and searches again with the query box's text, or the query shown.
    void setScope(const QString &id, const QString &name);
    // Searches the whole library again.
    void clearScope();

signals:
    // A hit was opened by a key of the whole window: the page wants to be
    // the tab in front.
    void frontRequested();
    // The hit of text `id` is shown in the pane.
    void hitOpened(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs `query` (not empty) in the order and scope chosen, and shows it.
    void run(const QString &query);
    // The scope with the items below its folder as they are stored now.
    const SearchScope &currentScope();
    // Makes the hits shown follow an edit of the texts.
    void followEdit(const DBSearch::Edit &edit);
    // Clears the pane and what marks it.
    void closeHit();
    void showCount();

    std::unique_ptr<Ui::SearchPage> ui;
    const LibraryAccess *library;
    DBSearch *search;
    SearchResults *results;
    ResultDelegate *delegate;
    HitPlaces places;
    SearchScope within;
    // The items below the scope's folder may have changed since read.
    bool scopeStale = false;
    // The query whose hits are shown; empty before the first search.
    QString shownQuery;
    SearchHistory *searches;
    SearchOutcome last;
    // The row of the hit shown in the pane, or none; it follows the hit
    // when an edit moves it.
    QPersistentModelIndex openRow;
};
