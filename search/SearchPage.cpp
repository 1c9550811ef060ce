#include "search/SearchPage.h"

#include "resources/Announcer.h"
#include "resources/EnterOpens.h"
#include "search/DBSearch.h"
#include "search/Highlighter.h"
#include "search/ReadingPane.h"
#include "search/ResultDelegate.h"
#include "search/SearchResults.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"

#include "ui_SearchPage.h"

#include <QAction>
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

SearchPage::SearchPage(const LibraryAccess *library, DBSearch *search, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SearchPage>())
    , library(library)
    , search(search)
{
    ui->setupUi(this);

    // One result model for the page's life: a new search replaces its hits,
    // so nothing of the previous list is rebuilt or torn down per cell.
    results = new SearchResults(ui->tableView);
    results->bookOf = [library](const QString &id) { return library ? library->folderName(id) : QString(); };
    delegate = new ResultDelegate(library, ui->tableView);
    ui->tableView->setModel(results);
    ui->tableView->setItemDelegateForColumn(DBSearch::TitleColumn, delegate);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    EnterOpens::follow(ui->tableView, [this] {
        const QModelIndex hit = ui->tableView->currentIndex();
        if (hit.isValid())
            on_tableView_clicked(hit);
    });
    // The count may carry a hint below it.
    ui->label_2->setWordWrap(true);

    nextHitAct = new QAction(this);
    nextHitAct->setObjectName(QStringLiteral("nextHitAct"));
    nextHitAct->setShortcut(QKeySequence(Qt::Key_F3));
    connect(nextHitAct, &QAction::triggered, this, [this] { stepHit(1); });
    previousHitAct = new QAction(this);
    previousHitAct->setObjectName(QStringLiteral("previousHitAct"));
    previousHitAct->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(previousHitAct, &QAction::triggered, this, [this] { stepHit(-1); });
    addActions(windowActions());
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), ui->lineEdit, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, ui->lineEdit, &QLineEdit::clear);
}

SearchPage::~SearchPage() = default;

SearchPage::OpenHit SearchPage::openHit() const
{
    if (openRow < 0 || openRow >= results->rowCount() || ui->textBrowser_2->document()->isEmpty())
        return {};
    const SearchHits &hits = results->hits();
    return {hits.cell(openRow, DBSearch::IdColumn), hits.cell(openRow, DBSearch::TitleColumn)};
}

ReadingPane *SearchPage::hitPane() const
{
    return ui->textBrowser_2;
}

QList<QAction *> SearchPage::windowActions() const
{
    return {nextHitAct, previousHitAct};
}

void SearchPage::on_pushButton_clicked()
{
    const QString query = ui->lineEdit->text();
    if (query.isEmpty())
        return;
    // Early after start-up the texts may still be on their way; the count
    // waits for all of them.
    const bool wait = !search->textsReady();
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    last = search->search(query);
    if (wait)
        QApplication::restoreOverrideCursor();
    results->setHits(last.hits);
    delegate->setTerms(last.terms);
    ui->label_2->setText(last.countText());
    Announcer::announce(ui->label_2, last.countText());
    ui->tableView->hideColumn(DBSearch::TextColumn);
    ui->tableView->hideColumn(DBSearch::IdColumn);
    ui->tableView->setColumnWidth(DBSearch::TitleColumn, ui->tableView->width() - 80);
    // The hit shown before belongs to the previous results.
    releaseHighlighters(ui->textBrowser_2->document());
    ui->textBrowser_2->clear();
    openRow = -1;
}

void SearchPage::on_lineEdit_returnPressed()
{
    on_pushButton_clicked();
}

void SearchPage::on_tableView_clicked(const QModelIndex &index)
{
    const QString id = results->index(index.row(), DBSearch::IdColumn).data().toString();
    QTextDocument *document = ui->textBrowser_2->document();
    releaseHighlighters(document);
    // Every text of the item, as the reading pane shows it. A hit whose item
    // is gone shows nothing and records the empty message of a read that
    // found no row.
    const QStringList texts = id.isEmpty() || !library ? QStringList() : library->itemTexts(id);
    if (texts.isEmpty() && library && library->connection())
        library->connection()->errors.append(QString());
    ui->textBrowser_2->showTexts(texts);
    openRow = index.isValid() ? index.row() : -1;
    if (last.terms.isEmpty())
        return;
    const auto *highlighter = new Highlighter(last.terms, document);
    const int first = highlighter->firstMatch();
    if (first >= 0) {
        QTextCursor cursor(document);
        cursor.setPosition(first);
        ui->textBrowser_2->setTextCursor(cursor);
        ui->textBrowser_2->ensureCursorVisible();
    }
}

void SearchPage::stepHit(int step)
{
    const int rows = results->rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = ui->tableView->currentIndex();
    int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
    row = (row + rows) % rows;
    const QModelIndex hit = results->index(row, DBSearch::TitleColumn);
    ui->tableView->setCurrentIndex(hit);
    ui->tableView->scrollTo(hit);
    emit frontRequested();
    on_tableView_clicked(hit);
}

void SearchPage::focusQuery()
{
    ui->lineEdit->setFocus(Qt::ShortcutFocusReason);
    ui->lineEdit->selectAll();
}
