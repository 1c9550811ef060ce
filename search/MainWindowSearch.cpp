// The search tab's slots and keys of the main window.

#include "app/MainWindow.h"

#include "app/ReadingPane.h"
#include "resources/Announcer.h"
#include "search/DBSearch.h"
#include "search/Highlighter.h"
#include "search/ResultDelegate.h"
#include "search/SearchResults.h"
#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QShortcut>
#include <QTextCursor>

namespace {

// Highlighters stay attached across setText(), so an old one would go on
// marking its own terms in the next text.
void releaseHighlighters(QTextDocument *document)
{
    const QList<Highlighter *> attached = document->findChildren<Highlighter *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(attached);
}

} // namespace

void MainWindow::setUpSearchTab()
{
    // One result model for the window's life: a new search replaces its
    // hits, so nothing of the previous list is rebuilt or torn down per cell.
    auto *results = new SearchResults(ui->tableView);
    auto *delegate = new ResultDelegate(db, searchModel, ui->tableView);
    results->bookOf = [delegate](const QString &id) { return delegate->folderName(id); };
    ui->tableView->setModel(results);
    ui->tableView->setItemDelegateForColumn(DBSearch::TitleColumn, delegate);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The count may carry a hint below it.
    ui->label_2->setWordWrap(true);

    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        ui->tabWidget->setCurrentIndex(2);
        ui->lineEdit->setFocus(Qt::ShortcutFocusReason);
        ui->lineEdit->selectAll();
    });
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, [this] { stepHit(1); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previous, &QShortcut::activated, this, [this] { stepHit(-1); });
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), ui->lineEdit, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, ui->lineEdit, &QLineEdit::clear);
}

// Moves to the next (+1) or previous (-1) hit, round the ends, and opens it.
void MainWindow::stepHit(int step)
{
    const QAbstractItemModel *results = ui->tableView->model();
    const int rows = results ? results->rowCount() : 0;
    if (rows == 0)
        return;
    const QModelIndex current = ui->tableView->currentIndex();
    int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
    row = (row + rows) % rows;
    const QModelIndex hit = results->index(row, DBSearch::TitleColumn);
    ui->tableView->setCurrentIndex(hit);
    ui->tableView->scrollTo(hit);
    ui->tabWidget->setCurrentIndex(2);
    on_tableView_clicked(hit);
}

void MainWindow::on_pushButton_clicked()
{
    const QString query = ui->lineEdit->text();
    if (query.isEmpty())
        return;
    searchModel->terms.clear();
    auto *results = qobject_cast<SearchResults *>(ui->tableView->model());
    const QString pattern = searchModel->makePattern(query);
    // Early after start-up the texts may still be on their way; the count
    // waits for all of them.
    const bool wait = !searchModel->textsReady();
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    searchModel->applyFilter(pattern, results);
    if (wait)
        QApplication::restoreOverrideCursor();
    searchModel->suggestSeparating(query);
    ui->label_2->setText(searchModel->countText());
    Announcer::announce(ui->label_2, searchModel->countText());
    ui->tableView->hideColumn(DBSearch::TextColumn);
    ui->tableView->hideColumn(DBSearch::IdColumn);
    ui->tableView->setColumnWidth(DBSearch::TitleColumn, ui->tableView->width() - 80);
    // The hit shown before belongs to the previous results.
    releaseHighlighters(ui->textBrowser_2->document());
    ui->textBrowser_2->clear();
}

void MainWindow::on_tableView_clicked(const QModelIndex &index)
{
    const QAbstractItemModel *results = ui->tableView->model();
    const QString id = results->index(index.row(), DBSearch::IdColumn).data().toString();
    QTextDocument *document = ui->textBrowser_2->document();
    releaseHighlighters(document);
    // Every text of the item, as the reading pane shows it. A hit whose item
    // is gone shows nothing and records the empty message of a read that
    // found no row.
    const QStringList texts = id.isEmpty() ? QStringList() : ReadingPane::itemTexts(db, id);
    if (texts.isEmpty())
        db->errors.append(QString());
    ui->textBrowser_2->showTexts(texts);
    if (searchModel->terms.isEmpty())
        return;
    const auto *highlighter = new Highlighter(searchModel->terms, document);
    const int first = highlighter->firstMatch();
    if (first >= 0) {
        QTextCursor cursor(document);
        cursor.setPosition(first);
        ui->textBrowser_2->setTextCursor(cursor);
        ui->textBrowser_2->ensureCursorVisible();
    }
}

void MainWindow::on_lineEdit_returnPressed()
{
    on_pushButton_clicked();
}
