// The search tab's slots of the main window.

#include "app/MainWindow.h"

#include "search/DBSearch.h"
#include "search/Highlighter.h"
#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "ui_MainWindow.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace {

// Shows `results` in `view` and frees the result model and selection model it
// showed before. The result model belongs to the view, so the last one goes
// with the window.
void showResults(QTableView *view, QStandardItemModel *results)
{
    QAbstractItemModel *previous = view->model();
    QItemSelectionModel *previousSelection = view->selectionModel();
    view->setModel(results);
    delete previousSelection;
    if (previous && previous->parent() == view)
        delete previous;
}

// Highlighters stay attached across setText(), so an old one would go on
// marking its own terms in the next text.
void releaseHighlighters(QTextDocument *document)
{
    const QList<Highlighter *> attached = document->findChildren<Highlighter *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(attached);
}

} // namespace

void MainWindow::on_pushButton_clicked()
{
    const QString query = ui->lineEdit->text();
    if (query.isEmpty())
        return;
    search->terms.clear();
    auto *results = new QStandardItemModel(ui->tableView);
    const QString pattern = search->makePattern(query);
    search->applyFilter(pattern, results);
    ui->label_2->setText(QStringLiteral(u"تعداد نتایج: ") + QString::number(search->hitCount));
    showResults(ui->tableView, results);
    ui->tableView->hideColumn(1);
    ui->tableView->hideColumn(2);
    ui->tableView->setColumnWidth(0, ui->tableView->width() - 80);
}

void MainWindow::on_tableView_clicked(const QModelIndex &index)
{
    const QAbstractItemModel *results = ui->tableView->model();
    const QString id = results->index(index.row(), 2).data().toString();
    const QString tree = TableCodes::TreeTable;
    const QString texts = tree + TableCodes::TextTableSuffix;
    const QString sql = QStringLiteral("SELECT text FROM %2 LEFT JOIN %1 ON ( %1.id = %2.idText )  Where %1.id =%3  ;")
                            .arg(tree, texts, DBConnection::quote(id));
    const QString text = db->selectValue(sql);
    QTextDocument *document = ui->textBrowser_2->document();
    releaseHighlighters(document);
    ui->textBrowser_2->setText(text);
    if (!search->terms.isEmpty())
        new Highlighter(search->terms, document);
}

void MainWindow::on_lineEdit_returnPressed()
{
    on_pushButton_clicked();
}
