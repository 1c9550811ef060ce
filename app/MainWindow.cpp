#include "app/MainWindow.h"

#include "app/BookmarkList.h"
#include "app/ContextMenuKey.h"
#include "app/FindActions.h"
#include "app/FixedTabsRoom.h"
#include "app/FocusOrder.h"
#include "app/FrontText.h"
#include "app/InterfaceSizeActions.h"
#include "app/MainTab.h"
#include "app/NavigationLine.h"
#include "app/NoteActions.h"
#include "app/NoteFinder.h"
#include "app/NotesPage.h"
#include "app/PaneMarks.h"
#include "app/ReadAloud.h"
#include "app/ReadAloudActions.h"
#include "app/ReaderPage.h"
#include "app/ReaderSession.h"
#include "app/ReadingPlace.h"
#include "app/ReadingStyleActions.h"
#include "app/SizeKeys.h"
#include "app/TextOutput.h"
#include "app/ThemeActions.h"
#include "app/WindowAccess.h"
#include "app/WindowAction.h"
#include "contrib/ContribPage.h"
#include "gallery/GalleryPage.h"
#include "gallery/WidgetImage.h"
#include "online/ContentSources.h"
#include "online/UpdatePage.h"
#include "online/WeblogPage.h"
#include "resources/Announcer.h"
#include "resources/AppFonts.h"
#include "resources/EnterOpens.h"
#include "resources/InterfaceSize.h"
#include "resources/MessageBox.h"
#include "resources/Theme.h"
#include "search/DBSearch.h"
#include "search/ReadingPane.h"
#include "search/SearchHistory.h"
#include "search/SearchPage.h"
#include "store/DBConnection.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/NotesStore.h"
#include "store/Seeding.h"
#include "store/TableCodes.h"
#include "store/TextReference.h"
#include "store/WorkingFiles.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/MyBooksWindow.h"
#include "tree/TreeRow.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

const QString waitingLibraryTitle = QStringLiteral(u"به روز رسانی کتابخانه");

// Shown instead of an empty tree when the library file cannot be read.
const QString unreadableLibrary = QStringLiteral(
    u"کتابخانه (پرونده db) خوانده نشد. شاید برنامه دیگری آن را در دست دارد؛ برنامه را ببندید و دوباره باز کنید.");

// The fixed tabs never close, so they show no close button; viewer tabs
// added later get one.
void dropPermanentCloseButtons(QTabWidget *tabs)
{
    QTabBar *bar = tabs->tabBar();
    for (int index = 0; index < FixedTabCount; ++index) {
        for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            QWidget *button = bar->tabButton(index, side);
            bar->setTabButton(index, side, nullptr);
            delete button;
        }
    }
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_MainWindow>())
    , libraryFile(WorkingFiles::Library)
{
    ui->setupUi(this);
    ContextMenuKey::install();
    ui->toolBox->setCurrentIndex(0);
    setWindowState(Qt::WindowMaximized);
    // The theme in use; the state file may give the reader's own later.
    Theme::instance()->apply(Theme::instance()->current(), this);
    ui->dockWidget->setTitleBarWidget(new QWidget(ui->dockWidget));

    db = new DBConnection(libraryFile);
    const bool readable = Seeding::seedIfNeeded(db, utility);
    access = new LibraryAccess(db, this);
    // The first read has waited for another program's lock already; the
    // rest of the start-up must not wait again query by query.
    if (!readable)
        db->setBusyTimeout(0);
    // The texts and their index are read on threads of their own while the
    // tree loads here.
    searchModel = new DBSearch(db, this);
    searchModel->setFilterKeyColumn(DBSearch::TextColumn);
    searchModel->loadTexts();
    connect(access, &LibraryAccess::itemsChanged, searchModel, &DBSearch::textsChanged);
    model = new DBModel(access, this, DBModel::Root::Library);

    setUpTabs();
    setUpDock();
    // Like the tree load, the longer steps below let the splash paint
    // between them; the window is not shown yet, so no input reaches it.
    QCoreApplication::processEvents();

    const QFont small = AppFonts::font(10);
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *widget : descendants)
        widget->setFont(small);
    const QFont large = AppFonts::font(ReadingPane::DefaultPixelSize);
    reader->pane()->setFont(large);
    searchTab->hitPane()->setFont(large);

    reader->showStartText(TableCodes::AboutTextId);
    gallery->chargePics();
    setUpReaderActions();
    WindowAccess::openToolBoxToKeys(ui->toolBox);
    WindowAccess::quietTabArrows(ui->tabWidget);
    // The tabs' pages joined the window after the dock; Tab reaches them first.
    FocusOrder::placeAfter(ui->tabWidget->tabBar(), {gallery, reader, searchTab});
    // The tool bar at the top, then the tabs.
    WindowAccess::toolBarToKeys(ui->mainToolBar, ui->tabWidget->tabBar());

    if (readable) {
        session->restore(WorkingFiles::ReaderState);
    } else {
        // The state is neither restored nor written, so that it is there
        // for the next start.
        reader->showNote(unreadableLibrary);
        ui->tabWidget->setCurrentIndex(tabIndex(MainTab::Reading));
        db->setBusyTimeout(DBConnection::BusyTimeoutMs);
    }
}

MainWindow::~MainWindow()
{
    // A quit that closed no window still keeps the last change.
    session->savePending();
    delete db;
}

// The gallery, reading and search tabs, in that order; picture viewers
// follow them.
void MainWindow::setUpTabs()
{
    QTabWidget *tabs = ui->tabWidget;
    gallery = new GalleryPage;
    tabs->insertTab(tabIndex(MainTab::Gallery), gallery, QIcon(QStringLiteral(":/image.png")),
                    QStringLiteral(u"تصاویر"));
    connect(gallery, &GalleryPage::frontRequested, this, [tabs] { tabs->setCurrentIndex(tabIndex(MainTab::Gallery)); });
    connect(gallery, &GalleryPage::viewerOpened, this, &MainWindow::addViewerTab);

    reader = new ReaderPage(access, model);
    // Labelled with the shown text's name from the start-up text on.
    tabs->insertTab(tabIndex(MainTab::Reading), reader, QIcon(QStringLiteral(":/page.png")), QStringLiteral(u"مصالب"));
    connect(reader, &ReaderPage::textShown, this, [tabs](const QString &name) {
        tabs->setTabText(tabIndex(MainTab::Reading), DisplayText::shortLabel(name));
        tabs->setTabToolTip(tabIndex(MainTab::Reading), name);
    });

    searchTab = new SearchPage(access, searchModel);
    tabs->insertTab(tabIndex(MainTab::Search), searchTab, QIcon(QStringLiteral(":/search.png")),
                    QStringLiteral(u"جستجو"));
    connect(searchTab, &SearchPage::frontRequested, this, [tabs] { tabs->setCurrentIndex(tabIndex(MainTab::Search)); });
    // Finding: in the text of the reading tab when it is in front, in the
    // library from everywhere; F3 steps through what was found last.
    const auto searchLibrary = [this, tabs] {
        tabs->setCurrentIndex(tabIndex(MainTab::Search));
        searchTab->focusQuery();
    };
    findActions = new FindActions(this,
                                  {[this, tabs]() -> FindBar * {
                                       return tabs->currentIndex() == tabIndex(MainTab::Reading) ? reader->findBar()
                                                                                                 : nullptr;
                                   },
                                   searchLibrary, [this](int step) { searchTab->stepHit(step); }});

    tabs->setCurrentIndex(tabIndex(MainTab::Gallery));
    dropPermanentCloseButtons(tabs);
}

// The tool box: the library tree, the weblogs, the updates and the
// contribution page; the bookmarks follow with the reader's actions.
void MainWindow::setUpDock()
{
    weblogs = new WeblogPage(access);
    updates = new UpdatePage(access, version, libraryFile);
    contrib = new ContribPage(access);
    ui->toolBox->insertItem(1, weblogs, QIcon(QStringLiteral(":/sites.png")), QStringLiteral(u"وبلاگهای Sorvand"));
    ui->toolBox->insertItem(2, updates, QIcon(QStringLiteral(":/update.png")),
                            QStringLiteral(u"دریافت آخرین فایلهای برنامه ،عکس ها و مطالب"));
    ui->toolBox->insertItem(3, contrib, QStringLiteral(u"همکاری در توسعه نرم افزار (افزودن وبلاگ،عکس،مطلب)"));
    // The user's pictures and weblogs, read in one pass over the texts.
    const QList<QList<UserEntryRecord::Entry>> userRecords = access->userEntries(
        QStringList{TableCodes::UserPictureEntry, TableCodes::UserWeblogEntry});
    updates->showList(userRecords.at(0));
    weblogs->showList(userRecords.at(1));

    connect(updates, &UpdatePage::listsReplaced, weblogs, &WeblogPage::treeChargeWeblogs);
    connect(updates, &UpdatePage::picturesChanged, gallery, &GalleryPage::chargePics);
    connect(updates, &UpdatePage::libraryReceived, this, &MainWindow::runUpdator);
    // What would add to a list a flow holds waits for the flow.
    connect(updates, &UpdatePage::busyChanged, weblogs, &WeblogPage::setFlowRunning);
    connect(updates, &UpdatePage::busyChanged, contrib, [this](bool busy) { contrib->setEntryFormsEnabled(!busy); });
    // What a flow said last no longer holds once another starts.
    connect(updates, &UpdatePage::busyChanged, this, [this](bool busy) {
        if (busy)
            statusBar()->clearMessage();
    });
    connect(updates, &UpdatePage::refreshFinished, this, [this](bool replaced) {
        announceStatus(
            replaced
                ? QStringLiteral(
                    u"به روز رسانی لیست به پایان رسید؛ فهرست‌ها تازه شدند. برای دریافت، "
                    u"موارد را تیک بزنید و «دانلود انتخاب شدها» را بزنید.")
                : QStringLiteral(
                    u"فهرست‌ها تازه نشدند؛ فهرست‌های پیشین به کار می‌روند."));
    });
    connect(updates, &UpdatePage::downloadFinished, this, [this](int fetched, int failed, bool cancelled) {
        if (cancelled)
            announceStatus(QStringLiteral(u"دانلود لغو شد."));
        else if (failed > 0)
            announceStatus(
                QStringLiteral(u"دانلود کامل نشد: %1 فایل دریافت شد و %2 فایل دریافت نشد.").arg(fetched).arg(failed));
        else if (fetched > 0)
            announceStatus(QStringLiteral(u"دانلود به پایان رسید؛ %1 فایل دریافت شد.").arg(fetched));
        else
            announceStatus(QStringLiteral(u"فایلی دریافت نشد."));
    });
    connect(contrib, &ContribPage::myBooksRequested, this, &MainWindow::openMyBooks);

    // Made once the pages are in: Tab reaches it after their captions. It
    // follows what the library stores, a new book from the contribution
    // page among it.
    tree = new DbTreeView(access, this, model, DbTreeView::Configuration::ReadOnly);
    ui->verticalLayout_3->addWidget(tree);
    tree->setAccessibleName(QStringLiteral(u"درخت کتابخانه"));
    tree->setAccessibleDescription(QStringLiteral(u"برای خواندن مطلب آن را انتخاب کنید و Enter بزنید"));
    connect(tree, &QAbstractItemView::clicked, this, &MainWindow::treeEvent);
    connect(tree, &QAbstractItemView::activated, this, &MainWindow::treeEvent);
    connect(tree->myBooksAct, &QAction::triggered, this, &MainWindow::openMyBooks);
    connect(tree, &DbTreeView::searchWithinRequested, this, [this](const QString &id, const QString &name) {
        ui->tabWidget->setCurrentIndex(tabIndex(MainTab::Search));
        searchTab->setScope(id, name);
        searchTab->focusQuery();
    });
}

void MainWindow::setProgramLock(FileLock *lock)
{
    updates->setProgramLock(lock);
}

void MainWindow::runUpdator()
{
    // The speech service's client reads its socket on a thread of its own,
    // holding that stream: it is let go first.
    readAloud->reader()->shutDown();
    session->savePending();
    const QString directory = QDir::currentPath();
    if (!QProcess::startDetached(directory + QLatin1Char('/') + WorkingFiles::UpdaterProgram, {}, directory)) {
        MessageBox::warn(
            this, waitingLibraryTitle,
            QStringLiteral(
                u"برنامهٔ به روز رسانی (%1) اجرا نشد. کتابخانهٔ دریافت‌شده کنار کتابخانهٔ "
                u"شما می‌ماند و در شروع بعدی برنامه دوباره پیشنهاد می‌شود.")
                .arg(WorkingFiles::UpdaterProgram));
        return;
    }
    // A plain exit: no window or database clean-up runs after the hand-over.
    // Only our own streams are flushed: a library's thread may hold the lock
    // of a stream of its own for ever.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(2);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (askedAboutWaitingLibrary)
        return;
    askedAboutWaitingLibrary = true;
    if (!notesMessage.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            MessageBox::warn(this, QStringLiteral(u"یادداشت‌ها"), notesMessage);
            notesMessage.clear();
        });
    }
    // Asked once the window is on the screen, over it.
    QTimer::singleShot(0, this, &MainWindow::offerWaitingLibrary);
}

void MainWindow::offerWaitingLibrary()
{
    // A run that ended between receiving a library and the hand-over (killed,
    // or its updater never started) left it beside the user's.
    const QFileInfo received(WorkingFiles::Received);
    if (!received.isFile() || received.isSymLink())
        return;
    const Question offer{
        Question::Kind::Question, waitingLibraryTitle,
        QStringLiteral(
            u"کتابخانهٔ تازه‌ای که پیش‌تر دریافت شد هنوز به کار گرفته نشده است. اکنون "
            u"به کار گرفته شود؟ برنامه بسته می‌شود و پس از آن دوباره باز می‌شود؛ کتاب‌ها، "
            u"وبلاگ‌ها و عکس‌های شما در آن می‌مانند. اگر «نه» بگویید، در شروع بعدی دوباره "
            u"پرسیده می‌شود."),
        true};
    if (MessageBox::ask(this, offer))
        runUpdator();
}

void MainWindow::setUpReaderActions()
{
    readAloud = new ReadAloudActions(this, [this] { return frontText().pane; });
    connect(readAloud, &ReadAloudActions::message, this, &MainWindow::announceStatus);
    reader->addButtonRow(QStringLiteral("readAloudBar"), QStringLiteral(u"خواندن متن با صدا"),
                         {readAloud->readAction(), readAloud->stopAction()});

    NavigationLine *line = reader->navigation();
    addAction(line->nextAct);
    addAction(line->previousAct);
    connect(line, &NavigationLine::showInTree, this, [this](const QModelIndex &index) {
        ui->toolBox->setCurrentIndex(0);
        showInTree(index);
    });
    connect(line, &NavigationLine::openRequested, this, [this](const QModelIndex &index) {
        showInTree(index);
        treeEvent();
    });

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageBookmarks"));
    auto *layout = new QVBoxLayout(page);
    bookmarks = new BookmarkList(access, page);
    layout->addWidget(bookmarks);
    ui->toolBox->addItem(page, QIcon(QStringLiteral(":/page.png")), QStringLiteral(u"نشانک‌ها"));
    // A narrow dock at a large interface size cuts the longer captions with
    // "…": the tool tip holds the whole caption.
    for (int index = 0; index < ui->toolBox->count(); ++index)
        ui->toolBox->setItemToolTip(index, ui->toolBox->itemText(index));
    connect(bookmarks, &BookmarkList::openRequested, this, [this](const Bookmark &mark) {
        openAt(mark.id, mark.place);
        if (mark.place.isEmpty() && mark.scroll > 0)
            reader->scrollTo(mark.scroll);
    });

    QAction *mark = WindowAction::make(this, QStringLiteral("addBookmarkAct"), QStringLiteral(u"افزودن نشانک"),
                                       {QKeySequence(Qt::CTRL | Qt::Key_D)});
    connect(mark, &QAction::triggered, this, &MainWindow::addBookmark);
    output = new TextOutput(this, [this] { return frontText(); });
    ui->mainToolBar->addAction(mark);
    ui->mainToolBar->addAction(output->printAction());
    ui->mainToolBar->addAction(output->pdfAction());

    sizeActions = new InterfaceSizeActions(this);
    connect(sizeActions, &InterfaceSizeActions::changed, contrib, &ContribPage::setInterfaceSize);
    auto *tabsRoom = new FixedTabsRoom(ui->tabWidget, FixedTabCount);
    connect(sizeActions, &InterfaceSizeActions::changed, tabsRoom, &FixedTabsRoom::update);
    sizeActions->setSize(InterfaceSize::Smallest);
    auto *sizeKeys = new SizeKeys(this, sizeActions, [this] { return paneInFront(); });
    // In the tool bar, which has room for it at every window size.
    ui->mainToolBar->addAction(sizeKeys->menu()->menuAction());
    if (auto *button = qobject_cast<QToolButton *>(ui->mainToolBar->widgetForAction(sizeKeys->menu()->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);

    setUpViewMenu();
    setUpStudy();
    session = std::make_unique<ReaderSession>(ReaderSession::Parts{this, ui->tabWidget, reader, searchTab, bookmarks,
                                                                   sizeActions, updates->contentSources(), themes,
                                                                   readingStyle},
                                              access);
    // Written after the list of hits is drawn, not before it.
    connect(searchTab->history(), &SearchHistory::changed, this, [this] { session->saveSoon(); });
#if QT_CONFIG(sessionmanager)
    // The desktop's session ends without closing the window.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { session->save(); });
#endif
    connect(bookmarks, &BookmarkList::changed, this, [this] { session->save(); });
    // The content servers the user keeps, and which answered, last between runs.
    connect(updates->contentSources(), &ContentSources::changed, this, [this] { session->save(); });
    connect(themes, &ThemeActions::changed, this, [this] { session->save(); });
    connect(readingStyle, &ReadingStyleActions::changed, this, [this] { session->save(); });

    auto *closeViewer = new QShortcut(QKeySequence::Close, this);
    connect(closeViewer, &QShortcut::activated, this,
            [this] { on_tabWidget_tabCloseRequested(ui->tabWidget->currentIndex()); });
}

// The tool bar's menu of how the window and the texts look: the themes and
// the reading face and spacing.
void MainWindow::setUpViewMenu()
{
    themes = new ThemeActions(this);
    readingStyle = new ReadingStyleActions(this, {reader->pane(), searchTab->hitPane()});
    auto *menu = new QMenu(QStringLiteral(u"نما"), this);
    menu->setObjectName(QStringLiteral("viewMenu"));
    menu->addActions(themes->themeActions());
    menu->addAction(themes->toggleAction());
    menu->addSeparator();
    menu->addAction(readingStyle->action());
    auto *button = new QToolButton(ui->mainToolBar);
    button->setObjectName(QStringLiteral("viewMenuButton"));
    button->setText(menu->title());
    button->setAccessibleName(QStringLiteral(u"نما: رنگ‌ها، قلم و فاصله خطوط"));
    button->setToolTip(button->accessibleName());
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    ui->mainToolBar->addWidget(button);
}

void MainWindow::showInTree(const QModelIndex &index)
{
    // The row alone, whatever modifiers are held: the view's own current
    // index follows Ctrl, and Ctrl+PageDown would add rows or toggle them.
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollTo(index);
}

int MainWindow::interfaceSize() const
{
    return sizeActions->size();
}

void MainWindow::setInterfaceSize(int pixelSize)
{
    sizeActions->setSize(pixelSize);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    session->save();
    QMainWindow::closeEvent(event);
}

void MainWindow::showStoredText(const QString &id)
{
    reader->showStoredText(id);
}

void MainWindow::treeEvent()
{
    const QModelIndex current = tree->currentIndex();
    if (!current.isValid() || tree->cellText(TreeRow::TypeColumn, current) != TableCodes::TextType)
        return;
    showStoredText(tree->cellText(TreeRow::IdColumn, current));
    ui->tabWidget->setCurrentIndex(tabIndex(MainTab::Reading));
}

void MainWindow::addViewerTab(WidgetImage *viewer, const QString &name)
{
    QTabWidget *tabs = ui->tabWidget;
    viewer->setGeometry(0, 0, tabs->width(), tabs->height());
    const int index = tabs->addTab(viewer, QIcon(QStringLiteral(":image.png")), DisplayText::shortLabel(name));
    tabs->setTabToolTip(index, name);
    // Its close button would be read by the toolkit's English name.
    for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget *close = tabs->tabBar()->tabButton(index, side))
            close->setAccessibleName(QStringLiteral(u"بستن تصویر"));
    }
    // The caption follows the picture shown.
    connect(viewer, &WidgetImage::pictureShown, this, [tabs, viewer](const QString &shown) {
        const int at = tabs->indexOf(viewer);
        if (at < 0)
            return;
        tabs->setTabText(at, DisplayText::shortLabel(shown));
        tabs->setTabToolTip(at, shown);
    });
    tabs->setCurrentIndex(index);
    // The arrow keys step through the pictures at once.
    viewer->setFocus();
}

void MainWindow::on_tabWidget_tabCloseRequested(int index)
{
    // Only viewer tabs close.
    if (index < FixedTabCount)
        return;
    QWidget *page = ui->tabWidget->widget(index);
    ui->tabWidget->removeTab(index);
    page->deleteLater();
}

void MainWindow::openMyBooks()
{
    MyBooksWindow window(access, this);
    InterfaceSize::apply(&window, interfaceSize());
    bool changed = false;
    connect(&window, &MyBooksWindow::itemsChanged, this, [&changed] { changed = true; });
    window.exec();
    // The main tree shows the user's books too; the library's own rows
    // cannot have changed.
    if (changed)
        model->reloadUserBooks();
}

FrontText MainWindow::frontText() const
{
    FrontText front;
    if (ui->tabWidget->currentIndex() == tabIndex(MainTab::Search)) {
        const SearchPage::OpenHit hit = searchTab->openHit();
        if (hit.id.isEmpty())
            return front;
        front.id = hit.id;
        front.title = hit.title;
        front.pane = searchTab->hitPane();
        return front;
    }
    front.id = reader->shownTextId();
    front.title = reader->shownName();
    front.pane = reader->pane();
    return front;
}

ReadingPane *MainWindow::paneInFront() const
{
    switch (ui->tabWidget->currentIndex()) {
    case tabIndex(MainTab::Reading): return reader->pane();
    case tabIndex(MainTab::Search): return searchTab->hitPane();
    default: return nullptr;
    }
}

void MainWindow::addBookmark()
{
    const FrontText front = frontText();
    if (!front.pane || !ReaderState::plausibleId(front.id))
        return;
    bookmarks->add(
        {front.id, front.title, PendingPlace::of(front.pane)->current(), 0, QDateTime::currentDateTimeUtc()});
    ui->toolBox->setCurrentWidget(bookmarks->parentWidget());
}

void MainWindow::announceStatus(const QString &text)
{
    statusBar()->showMessage(text, 15000);
    Announcer::announce(statusBar(), text);
}

// Highlights and notes on both panes, their page in the dock, copying with
// the reference, and the steps back and forward between texts.
void MainWindow::setUpStudy()
{
    notes = new NotesStore(this);
    notesMessage = notes->open(WorkingFiles::Notes).message;
    const auto hitId = [this] { return searchTab->openHit().id; };
    readerMarks = new PaneMarks(reader->pane(), notes, [this] { return reader->shownTextId(); });
    readerMarks->keepVisible(reader->findBar());
    hitPaneMarks = new PaneMarks(searchTab->hitPane(), notes, hitId);

    NoteActions::Hooks hooks;
    hooks.front = [this]() -> PaneMarks * {
        switch (ui->tabWidget->currentIndex()) {
        case tabIndex(MainTab::Reading): return readerMarks;
        case tabIndex(MainTab::Search): return hitPaneMarks;
        default: return nullptr;
        }
    };
    hooks.bookmarks = [this] {
        QList<StudyNote> out;
        for (const Bookmark &mark : bookmarks->bookmarks()) {
            StudyNote note;
            note.textId = mark.id;
            note.anchor = mark.place;
            note.reference = TextReference::of(access, mark.id);
            if (note.reference.isEmpty())
                note.reference = mark.title;
            note.colour = StudyNote::Colour::None;
            note.created = mark.created;
            out.append(note);
        }
        return out;
    };
    hooks.addBookmarks = [this](const QList<StudyNote> &read) {
        QList<Bookmark> marks;
        for (const StudyNote &note : read) {
            const QString title = note.reference.section(TextReference::Separator, -1);
            marks.append({note.textId, title.left(ReaderState::MaxTitleLength), note.anchor, 0, note.created});
        }
        return bookmarks->merge(marks);
    };
    noteActs = new NoteActions(this, notes, access, hooks);
    noteActs->addPane(readerMarks);
    noteActs->addPane(hitPaneMarks);
    connect(noteActs, &NoteActions::message, this, &MainWindow::announceStatus);

    auto *finder = new NoteFinder(access, this);
    notesList = new NotesPage(notes, access, finder);
    notesList->addActions({noteActs->exportAction(), noteActs->importAction()});
    ui->toolBox->addItem(notesList, QIcon(QStringLiteral(":/page.png")), QStringLiteral(u"یادداشت‌ها"));
    ui->toolBox->setItemToolTip(ui->toolBox->indexOf(notesList),
                                ui->toolBox->itemText(ui->toolBox->indexOf(notesList)));
    connect(notesList, &NotesPage::openRequested, this, [this](const StudyNote &note) {
        openAt(note.textId, note.anchor);
        const Anchoring::Placement placed = ReadingPlace::locate(note.anchor, reader->pane()->toPlainText());
        if (!placed.found() || reader->shownTextId() != note.textId) {
            announceStatus(NotesPage::lostText());
            return;
        }
        QTextCursor words(reader->pane()->document());
        words.setPosition(placed.start);
        words.setPosition(placed.end, QTextCursor::KeepAnchor);
        reader->pane()->setTextCursor(words);
    });

    steps = new ReadingHistory(
        this,
        [this](ReadingHistory::Where where) -> QTextEdit * {
            return where == ReadingHistory::Where::Hit ? static_cast<QTextEdit *>(searchTab->hitPane())
                                                       : reader->pane();
        },
        [this, hitId](ReadingHistory::Where where) {
            return where == ReadingHistory::Where::Hit ? hitId() : reader->shownTextId();
        });
    connect(reader, &ReaderPage::opened, this,
            [this](const QString &id) { steps->visit(ReadingHistory::Where::Reading, id); });
    connect(searchTab, &SearchPage::hitOpened, this,
            [this](const QString &id) { steps->visit(ReadingHistory::Where::Hit, id); });
    connect(reader->pane(), &ReadingPane::textAboutToChange, this,
            [this] { steps->leaving(ReadingHistory::Where::Reading); });
    connect(searchTab->hitPane(), &ReadingPane::textAboutToChange, this,
            [this] { steps->leaving(ReadingHistory::Where::Hit); });
    connect(steps, &ReadingHistory::goTo, this, &MainWindow::goTo);

    // Back and forward first, as in a browser; what is done with the words
    // last. The highlight button offers the four colours; its key takes the
    // colour chosen last.
    QAction *first = ui->mainToolBar->actions().value(0);
    ui->mainToolBar->insertAction(first, steps->backAction());
    ui->mainToolBar->insertAction(first, steps->forwardAction());
    ui->mainToolBar->insertSeparator(first);
    ui->mainToolBar->addSeparator();
    ui->mainToolBar->addAction(noteActs->highlightAction());
    if (auto *button = qobject_cast<QToolButton *>(ui->mainToolBar->widgetForAction(noteActs->highlightAction())))
        button->setPopupMode(QToolButton::InstantPopup);
    ui->mainToolBar->addAction(noteActs->noteAction());
    ui->mainToolBar->addAction(noteActs->copyWithReferenceAction());
}

void MainWindow::openAt(const QString &id, const TextAnchor &place)
{
    showStoredText(id);
    ui->tabWidget->setCurrentIndex(tabIndex(MainTab::Reading));
    const QModelIndex row = reader->navigation()->currentItem();
    if (row.isValid())
        showInTree(row);
    if (!place.isEmpty())
        reader->placeAt(place);
}

void MainWindow::goTo(const ReadingHistory::Entry &entry)
{
    if (entry.where == ReadingHistory::Where::Hit && searchTab->reopenHit(entry.textId)) {
        ui->tabWidget->setCurrentIndex(tabIndex(MainTab::Search));
        if (!entry.place.isEmpty())
            PendingPlace::of(searchTab->hitPane())->set(entry.place);
        return;
    }
    if (!access->isText(entry.textId)) {
        announceStatus(BookmarkList::missingText());
        return;
    }
    openAt(entry.textId, entry.place);
}
