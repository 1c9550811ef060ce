// The reader's memory and comforts in the main window: the state kept in
// the working directory, bookmarks, the navigation line, the interface text
// size, printing.

#include "app/MainWindow.h"

#include "app/BookmarkList.h"
#include "app/NavigationLine.h"
#include "app/ReaderState.h"
#include "app/ReadingPane.h"
#include "app/TextPrinter.h"
#include "resources/InterfaceSize.h"
#include "search/DBSearch.h"
#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "store/WorkingFiles.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/TreeRow.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBox>

namespace {

// Adding the action to the window makes its keys work even when no menu or tool bar shows it. An
// empty key list gives an action without a shortcut.
QAction *makeAction(QWidget *window, const QString &name, const QString &text, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

} // namespace

// Builds the widgets and connections first and restores last, because restoring fills the bookmark
// list and relies on the scroll connections. Without restore, readerStateFile stays empty, which
// keeps saveReaderState from writing.
void MainWindow::setUpReader(bool restore)
{

    navigation = new NavigationLine(model, ui->tab_2);
    // The read-aloud bar was put at index 0 earlier, so inserting here places this line above it.
    ui->verticalLayout_5->insertWidget(0, navigation);
    addAction(navigation->nextAct);
    addAction(navigation->previousAct);
    connect(navigation, &NavigationLine::showInTree, this, [this](const QModelIndex &index) {
        ui->toolBox->setCurrentIndex(0);
        treeView->setCurrentIndex(index);
        treeView->scrollTo(index);
    });
    connect(navigation, &NavigationLine::openRequested, this, [this](const QModelIndex &index) {
        // treeEvent reads the tree's current index, so the item must be made current before the
        // call.
        treeView->setCurrentIndex(index);
        treeView->scrollTo(index);
        treeEvent();
    });

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageBookmarks"));
    auto *layout = new QVBoxLayout(page);
    bookmarks = new BookmarkList(db, page);
    layout->addWidget(bookmarks);
    ui->toolBox->addItem(page, QIcon(QStringLiteral(":/page.png")), QStringLiteral(u"نشانک‌ها"));
    // A narrow dock at a large interface size cuts the longer captions with
    // "…": the tool tip holds the whole caption.
    for (int index = 0; index < ui->toolBox->count(); ++index)
        ui->toolBox->setItemToolTip(index, ui->toolBox->itemText(index));
    connect(bookmarks, &BookmarkList::changed, this, &MainWindow::saveReaderState);
    connect(bookmarks, &BookmarkList::openRequested, this, [this](const Bookmark &mark) {
        // The order matters: showStoredText discards a waiting scroll position and tells the
        // navigation line the new id. The item is therefore looked up after it, and the bookmark's
        // own position is set last. Making the item current in the tree does not open it again, as
        // the tree opens only on a click or activation.
        showStoredText(mark.id);
        ui->tabWidget->setCurrentIndex(1);
        const QModelIndex place = navigation->currentItem();
        if (place.isValid()) {
            treeView->setCurrentIndex(place);
            treeView->scrollTo(place);
        }
        scrollReadingPaneTo(mark.scroll);
    });

    QAction *mark = makeAction(this, QStringLiteral("addBookmarkAct"), QStringLiteral(u"افزودن نشانک"),
                               {QKeySequence(Qt::CTRL | Qt::Key_D)});
    connect(mark, &QAction::triggered, this, &MainWindow::addBookmark);
    QAction *print = makeAction(this, QStringLiteral("printAct"), QStringLiteral(u"چاپ"), {QKeySequence::Print});
    connect(print, &QAction::triggered, this, &MainWindow::printText);
    QAction *pdf = makeAction(this, QStringLiteral("savePdfAct"), QStringLiteral(u"ذخیره به صورت PDF"), {});
    connect(pdf, &QAction::triggered, this, &MainWindow::savePdf);
    ui->mainToolBar->addAction(mark);
    ui->mainToolBar->addAction(print);
    ui->mainToolBar->addAction(pdf);
    // saveState and restoreState recognise a tool bar by its object name, so it must be set before
    // the state is restored.
    ui->mainToolBar->setObjectName(QStringLiteral("mainToolBar"));

    // With Shift held, "=" and "-" come as "+" and "_" on most keyboards.
    const auto keys = [](std::initializer_list<Qt::Key> list) {
        QList<QKeySequence> sequences;
        for (const Qt::Key key : list)
            sequences.append(QKeySequence(Qt::CTRL | Qt::SHIFT | key));
        return sequences;
    };
    QAction *larger = makeAction(this, QStringLiteral("largerInterfaceAct"), QStringLiteral(u"متن بزرگتر"),
                                 keys({Qt::Key_Equal, Qt::Key_Plus}));
    QAction *smaller = makeAction(this, QStringLiteral("smallerInterfaceAct"), QStringLiteral(u"متن کوچکتر"),
                                  keys({Qt::Key_Minus, Qt::Key_Underscore}));
    QAction *normal = makeAction(this, QStringLiteral("normalInterfaceAct"), QStringLiteral(u"اندازه عادی متن"),
                                 keys({Qt::Key_0, Qt::Key_ParenRight}));
    connect(larger, &QAction::triggered, this, [this] { setInterfaceSize(InterfaceSize::stepped(interfaceSize, 1)); });
    connect(smaller, &QAction::triggered, this,
            [this] { setInterfaceSize(InterfaceSize::stepped(interfaceSize, -1)); });
    // The normal size is the lower bound, so from there the "smaller" action changes nothing.
    connect(normal, &QAction::triggered, this, [this] { setInterfaceSize(InterfaceSize::Smallest); });

    // A scroll position to reach once the pane is shown and its text laid
    // out far enough: a hidden pane lays out at another width.
    QScrollBar *bar = ui->textBrowser->verticalScrollBar();
    // The range grows as the text is laid out, and each growth is another chance to reach the
    // waiting position.
    connect(bar, &QScrollBar::rangeChanged, this, &MainWindow::applyPendingScroll);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::applyPendingScroll);
    // Sent when the reader moves the bar, not by setValue. Without this a later range change would
    // pull the reader back to the old position.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { pendingScroll = -1; });

    // The navigation line and the bookmarks page were made after the constructor set the fonts, so
    // they get the face here, also when nothing is restored.
    setInterfaceSize(InterfaceSize::Smallest);
    if (restore) {
        readerStateFile = WorkingFiles::ReaderState;
        restoreReaderState();
    }
}

void MainWindow::restoreReaderState()
{
    const ReaderState state = ReaderState::load(readerStateFile);
    setInterfaceSize(state.interfaceSize);
    auto *reading = static_cast<ReadingPane *>(ui->textBrowser);
    auto *hit = static_cast<ReadingPane *>(ui->textBrowser_2);
    // zoomBy counts in steps, so the difference in pixels is divided by the size of a step.
    reading->zoomBy((state.readingZoom - reading->pixelSize()) / ReadingPane::ZoomStep);
    hit->zoomBy((state.hitZoom - hit->pixelSize()) / ReadingPane::ZoomStep);
    bookmarks->setBookmarks(state.bookmarks);
    if (!state.geometry.isEmpty())
        restoreGeometry(state.geometry);
    if (!state.windowState.isEmpty())
        restoreState(state.windowState);
    // The library may have changed since the state was saved. An id that is no longer a text is
    // passed over, and the text shown at start stays.
    const bool stored = !state.textId.isEmpty()
        && db->selectValue(QLatin1String("Select Type From ") + TableCodes::TreeTable + QLatin1String(" Where id =")
                           + DBConnection::quote(state.textId) + QLatin1Char(';'))
            == TableCodes::TextType;
    if (stored) {
        showStoredText(state.textId);
        scrollReadingPaneTo(state.scroll);
    }
    // Comes last; if the reading pane is hidden until now, the tab change starts the waiting
    // scroll.
    ui->tabWidget->setCurrentIndex(state.tab);
}

void MainWindow::saveReaderState()
{
    // There is no list before setUpReader has run, and no file name when the library could not be
    // read.
    if (!bookmarks || readerStateFile.isEmpty())
        return;
    ReaderState state;
    // The start text is left out; an empty id brings it up again anyway.
    if (shownTextId != TableCodes::AboutTextId)
        state.textId = shownTextId;
    // While a position still waits, the bar has not reached it. With 900 waiting and the bar at 0,
    // saving the bar's value would lose the reader's place.
    state.scroll = pendingScroll >= 0 ? pendingScroll : ui->textBrowser->verticalScrollBar()->value();
    state.tab = qBound(0, ui->tabWidget->currentIndex(), 2);
    // Viewer tabs do not exist at the next start. Index 4 was bounded to 2, the search tab, and
    // becomes 0, the gallery.
    if (ui->tabWidget->currentIndex() > 2)
        state.tab = 0;
    state.readingZoom = static_cast<ReadingPane *>(ui->textBrowser)->pixelSize();
    state.hitZoom = static_cast<ReadingPane *>(ui->textBrowser_2)->pixelSize();
    state.interfaceSize = interfaceSize;
    state.geometry = saveGeometry();
    state.windowState = saveState();
    state.bookmarks = bookmarks->bookmarks();
    state.save(readerStateFile);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A bookmark change saves the whole state too; this catches what has moved since, such as the
    // scroll position, tab and window geometry.
    saveReaderState();
    QMainWindow::closeEvent(event);
}

void MainWindow::scrollReadingPaneTo(int position)
{
    pendingScroll = position;
    applyPendingScroll();
}

void MainWindow::applyPendingScroll()
{
    // A hidden pane keeps the position waiting; the next tab or range change calls this again.
    if (pendingScroll < 0 || !ui->textBrowser->isVisible())
        return;
    // The pane shown for the first time puts its cursor in view: scroll
    // once that is done.
    QTimer::singleShot(0, this, [this] {
        QScrollBar *bar = ui->textBrowser->verticalScrollBar();
        // Everything is tested again because the reader may have scrolled or changed tabs before
        // the timer fired. Several timers can be queued; the first that succeeds sets -1 and the
        // others return. With 900 waiting and a maximum of 400 nothing happens yet; once the
        // maximum reaches 900 the bar is moved.
        if (pendingScroll < 0 || !ui->textBrowser->isVisible() || bar->maximum() < pendingScroll)
            return;
        bar->setValue(pendingScroll);
        pendingScroll = -1;
    });
}

void MainWindow::setInterfaceSize(int pixelSize)
{
    // The value may come from the state file, so it is bounded here as well: 7 becomes 10.
    interfaceSize = qBound(InterfaceSize::Smallest, pixelSize, InterfaceSize::Largest);
    InterfaceSize::apply(this, interfaceSize);
}

// On the search tab this is the current hit, and pane stays null when none is open, so callers
// test pane first. On every other tab, the gallery and viewers included, it is the reading pane's
// text.
MainWindow::FrontText MainWindow::frontText() const
{
    FrontText front;
    if (ui->tabWidget->currentIndex() == 2) {
        const QModelIndex hit = ui->tableView->currentIndex();
        // A row can be current while no text has been put into the pane, so the document is tested
        // too.
        if (!hit.isValid() || ui->textBrowser_2->document()->isEmpty())
            return front;
        front.id = hit.siblingAtColumn(DBSearch::IdColumn).data().toString();
        front.title = hit.siblingAtColumn(DBSearch::TitleColumn).data().toString();
        front.pane = ui->textBrowser_2;
        return front;
    }
    front.id = shownTextId;
    // The tool tip holds the full name; the tab's own text is shortened.
    front.title = ui->tabWidget->tabToolTip(1);
    front.pane = ui->textBrowser;
    return front;
}

void MainWindow::addBookmark()
{
    const FrontText front = frontText();
    if (!front.pane || !ReaderState::plausibleId(front.id))
        return;
    // add() emits changed(), which saves the state, so no save is needed here.
    bookmarks->add({front.id, front.title, front.pane->verticalScrollBar()->value()});
    // The list's parent is the page that was added to the tool box.
    ui->toolBox->setCurrentWidget(bookmarks->parentWidget());
}

void MainWindow::printText()
{
    const FrontText front = frontText();
    if (!front.pane)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        TextPrinter::print(front.title, front.pane->document(), &printer);
}

void MainWindow::savePdf()
{
    const FrontText front = frontText();
    if (!front.pane)
        return;
    QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral(u"ذخیره به صورت PDF"), QDir::homePath(),
                                                    QStringLiteral("PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // "notes" becomes "notes.pdf", while "notes.PDF" stays as typed.
    if (!fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        fileName += QLatin1String(".pdf");
        // The dialog asked only about the name as typed, not with the ending.
        if (QFileInfo::exists(fileName)) {
            QMessageBox ask(
                QMessageBox::Question, QStringLiteral(u"ذخیره به صورت PDF"),
                QStringLiteral(u"پرونده «%1» از پیش هست. جایگزین شود؟").arg(QDir::toNativeSeparators(fileName)),
                QMessageBox::Yes | QMessageBox::No, this);
            // Enter alone keeps the existing file, and closing the question counts as No.
            ask.setDefaultButton(QMessageBox::No);
            if (ask.exec() != QMessageBox::Yes)
                return;
        }
    }
    if (!TextPrinter::writePdf(front.title, front.pane->document(), fileName))
        QMessageBox::warning(this, QStringLiteral(u"توجه"), QStringLiteral(u"پرونده PDF نوشته نشد."));
}
