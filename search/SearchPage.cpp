#include "search/SearchPage.h"

#include "resources/Announcer.h"
#include "resources/EnterOpens.h"
#include "search/DBSearch.h"
#include "search/Highlighter.h"
#include "search/ReadingPane.h"
#include "search/ResultDelegate.h"
#include "search/SearchHistory.h"
#include "search/SearchResults.h"
#include "search/ViewportBackground.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"

#include "ui_SearchPage.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QShortcut>
#include <QTextCursor>
#include <QToolButton>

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
    , places(library)
{
    ui->setupUi(this);

    // One result model for the page's life: a new search replaces its hits,
    // so nothing of the previous list is rebuilt or torn down per cell.
    results = new SearchResults(ui->tableView);
    results->placeOf = [this](const QString &id) { return places.of(id); };
    delegate = new ResultDelegate(ui->tableView);
    ui->tableView->setModel(results);
    ui->tableView->setItemDelegateForColumn(DBSearch::TitleColumn, delegate);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    ViewportBackground::install(ui->tableView);
    // Rows of one height, the title and the place: a search with many
    // thousand hits measures no row.
    ui->tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tableView->verticalHeader()->setDefaultSectionSize(ResultDelegate::rowHeight(ui->tableView->font()));
    ui->tableView->installEventFilter(this);
    EnterOpens::follow(ui->tableView, [this] {
        const QModelIndex hit = ui->tableView->currentIndex();
        if (hit.isValid())
            on_tableView_clicked(hit);
    });
    // The count may carry a hint below it.
    ui->label_2->setWordWrap(true);
    ui->scopeBar->hide();
    connect(ui->scopeClearButton, &QToolButton::clicked, this, &SearchPage::clearScope);
    connect(ui->comboBoxOrder, &QComboBox::currentIndexChanged, this, [this] {
        if (!shownQuery.isEmpty())
            run(shownQuery);
    });
    if (library) {
        connect(library, &LibraryAccess::itemsChanged, this, [this] {
            places.forget();
            scopeStale = true;
        });
    }

    // Escape empties the query box, and in an empty box returns the search
    // to the whole library.
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), ui->lineEdit, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, this, [this] {
        if (ui->lineEdit->text().isEmpty())
            clearScope();
        else
            ui->lineEdit->clear();
    });
    if (search)
        connect(search, &DBSearch::textsEdited, this, &SearchPage::followEdit);
    searches = new SearchHistory(ui->lineEdit);
    connect(searches, &SearchHistory::chosen, this, &SearchPage::on_pushButton_clicked);
}

SearchPage::~SearchPage() = default;

SearchPage::OpenHit SearchPage::openHit() const
{
    if (!openRow.isValid() || ui->textBrowser_2->document()->isEmpty())
        return {};
    const SearchHits &hits = results->hits();
    return {hits.cell(openRow.row(), DBSearch::IdColumn), hits.cell(openRow.row(), DBSearch::TitleColumn)};
}

ReadingPane *SearchPage::hitPane() const
{
    return ui->textBrowser_2;
}

SearchOutcome::Order SearchPage::order() const
{
    return ui->comboBoxOrder->currentIndex() == 1 ? SearchOutcome::Order::BestMatch : SearchOutcome::Order::Library;
}

void SearchPage::setOrder(SearchOutcome::Order order)
{
    ui->comboBoxOrder->setCurrentIndex(order == SearchOutcome::Order::BestMatch ? 1 : 0);
}

void SearchPage::on_pushButton_clicked()
{
    const QString query = ui->lineEdit->text();
    if (query.isEmpty())
        return;
    searches->add(query);
    run(query);
}

void SearchPage::run(const QString &query)
{
    // Early after start-up the texts may still be on their way; the count
    // waits for all of them.
    const bool wait = !search->textsReady();
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    last = search->search(query, order(), currentScope());
    if (wait)
        QApplication::restoreOverrideCursor();
    shownQuery = query;
    results->setHits(last.hits);
    delegate->setTerms(last.terms);
    // Only what changed is laid out and painted again: the list, and the
    // count when it reads otherwise; the columns keep their state across
    // searches once set.
    showCount();
    Announcer::announce(ui->label_2, ui->label_2->text());
    for (const int hidden : {DBSearch::TextColumn, DBSearch::IdColumn}) {
        if (!ui->tableView->isColumnHidden(hidden))
            ui->tableView->hideColumn(hidden);
    }
    const int titleWidth = ui->tableView->width() - 80;
    if (ui->tableView->columnWidth(DBSearch::TitleColumn) != titleWidth)
        ui->tableView->setColumnWidth(DBSearch::TitleColumn, titleWidth);
    // The hit shown before belongs to the previous results.
    closeHit();
}

void SearchPage::showCount()
{
    const QString count = last.countText();
    if (ui->label_2->text() != count)
        ui->label_2->setText(count);
}

void SearchPage::closeHit()
{
    QTextDocument *shown = ui->textBrowser_2->document();
    releaseHighlighters(shown);
    if (!shown->isEmpty())
        ui->textBrowser_2->clear();
    openRow = QPersistentModelIndex();
}

void SearchPage::followEdit(const DBSearch::Edit &edit)
{
    if (shownQuery.isEmpty())
        return;
    const bool wasOpen = openRow.isValid();
    DBSearch::Followed followed = search->follow(last, edit);
    last = std::move(followed.outcome);
    results->follow(last.hits, followed.changes);
    showCount();
    // The text shown went from the hits.
    if (wasOpen && !openRow.isValid())
        closeHit();
}

void SearchPage::on_lineEdit_returnPressed()
{
    on_pushButton_clicked();
}

void SearchPage::setScope(const QString &id, const QString &name)
{
    within = {id, name, {}};
    scopeStale = true;
    ui->scopeLabel->setText(QStringLiteral(u"فقط در: ") + DisplayText::shortLabel(name));
    ui->scopeLabel->setToolTip(name);
    ui->scopeBar->show();
    // The hits shown are searched again within it, so the list agrees with
    // the line above it.
    const QString query = ui->lineEdit->text().isEmpty() ? shownQuery : ui->lineEdit->text();
    if (!query.isEmpty())
        run(query);
}

void SearchPage::clearScope()
{
    if (within.isWholeLibrary())
        return;
    within = {};
    ui->scopeBar->hide();
    if (!shownQuery.isEmpty())
        run(shownQuery);
}

const SearchScope &SearchPage::currentScope()
{
    if (within.isWholeLibrary() || !scopeStale)
        return within;
    // The folder and everything stored below it now; each folder is
    // walked once, so rows that point in a circle end the walk.
    within.itemIds = {within.id};
    if (library) {
        if (const std::optional<DescendantIds> tree = library->descendants()) {
            const QStringList below = tree->of(within.id);
            within.itemIds.unite(QSet<QString>(below.cbegin(), below.cend()));
        }
    }
    scopeStale = false;
    return within;
}

bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    // The interface size changes the list's font: its rows follow.
    if (watched == ui->tableView && event->type() == QEvent::FontChange)
        ui->tableView->verticalHeader()->setDefaultSectionSize(ResultDelegate::rowHeight(ui->tableView->font()));
    return QWidget::eventFilter(watched, event);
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
    openRow = index.isValid() ? QPersistentModelIndex(results->index(index.row(), DBSearch::TitleColumn))
                              : QPersistentModelIndex();
    if (!last.terms.isEmpty()) {
        const auto *highlighter = new Highlighter(last.terms, document);
        const int first = highlighter->firstMatch();
        if (first >= 0) {
            QTextCursor cursor(document);
            cursor.setPosition(first);
            ui->textBrowser_2->setTextCursor(cursor);
            ui->textBrowser_2->ensureCursorVisible();
        }
    }
    if (openRow.isValid())
        emit hitOpened(id);
}

bool SearchPage::reopenHit(const QString &id)
{
    const SearchHits &hits = results->hits();
    for (int row = 0; row < results->rowCount(); ++row) {
        if (hits.cell(row, DBSearch::IdColumn) != id)
            continue;
        const QModelIndex hit = results->index(row, DBSearch::TitleColumn);
        ui->tableView->setCurrentIndex(hit);
        ui->tableView->scrollTo(hit);
        on_tableView_clicked(hit);
        return true;
    }
    return false;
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
