#include "app/BookmarkList.h"
#include "app/MainWindow.h"
#include "app/NavigationLine.h"
#include "app/PlainMnemonicStyle.h"
#include "app/ReaderPage.h"
#include "app/ReaderState.h"
#include "app/ReadingPlace.h"
#include "app/ReadingStyleDialog.h"
#include "app/TextOutput.h"
#include "app/TextPrinter.h"
#include "contrib/AddPic.h"
#include "contrib/addItem.h"
#include "resources/AppFonts.h"
#include "resources/InterfaceSize.h"
#include "resources/ReadingStyle.h"
#include "resources/Theme.h"
#include "search/ReadingPane.h"
#include "search/SearchPage.h"
#include "store/DBConnection.h"
#include "store/LibraryAccess.h"
#include "store/WorkingFiles.h"
#include "support/ModalAnswerer.h"
#include "support/TestSupport.h"
#include "tree/AddDirSubDialog.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/EditOrdering.h"
#include "tree/MyBooksWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

#include <QPrinter>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small library: two books, one with a folder inside, texts in the
// depth-first order 901, 903, 904, 911.
void writeSmallLibrary(const QString &file, const QString &longText)
{
    DBConnection db(file);
    db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, ordering "
            "NUMERIC, Date DATE, BookId NUMERIC);",
            "ok");
    db.exec("CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);", "ok");
    // Each row is id, name, parent id, type and ordering. Type 1 rows are texts and get a
    // table1Value row below; type 0 rows are containers. Siblings follow the ordering column: 900
    // holds 901 (1), 902 (2) and 904 (3), and 902 holds 903, hence 901, 903, 904 and then 911 from
    // the second book.
    const QList<QStringList> rows{
        {"900", "کتاب یک", "0", "0", "1"}, {"901", "اول", "900", "1", "1"}, {"902", "فصل", "900", "0", "2"},
        {"903", "دوم", "902", "1", "1"},   {"904", "سوم", "900", "1", "3"}, {"910", "کتاب دو", "0", "0", "2"},
        {"911", "آخر", "910", "1", "1"},
    };
    for (const QStringList &row : rows) {
        // All five strings go into one arg() call, which replaces the placeholders in a single
        // pass, so a name that itself contained "%3" would stay as it is. Only the name is an SQL
        // text and needs quoting; the other four are pasted as bare numbers.
        db.exec(QString("INSERT INTO table1 VALUES (%1, %2, %3, %4, 0, %5, '', 0);")
                    .arg(row[0], DBConnection::quote(row[1]), row[2], row[3], row[4]),
                "ok");
        // A text shares its number with its tree row: %1 fills both id and idText. Only 901 gets
        // the caller's long text, because the scrolling tests need one that is taller than the
        // pane; the others get a few words.
        if (row[3] == "1")
            db.exec(QString("INSERT INTO table1Value VALUES (%1, %1, %2, '', 0);")
                        .arg(row[0], DBConnection::quote(row[0] == "901" ? longText : "متن " + row[1])),
                    "ok");
    }
    // The connection collects errors over the calls above, so one check at the end covers them. On
    // failure the macro records it and leaves this helper only; the calling test still runs on.
    QVERIFY2(db.errors.isEmpty(), qPrintable(db.errors.join('\n')));
}

// Returns 300 numbered lines joined by line breaks, enough for the reading pane's scroll range to
// pass the 500 that stateRoundTrip waits for.
QString longText()
{
    QStringList lines;
    for (int k = 0; k < 300; ++k)
        lines.append(QString("سطر %1 از متنی بلند").arg(k));
    return lines.join("<br>");
}

// Brings the window to a fixed size and waits until it is on screen, because layout, visibility
// and simulated input depend on that. showNormal() comes first, since a maximised window would not
// take the size given next.
void showAndWait(MainWindow &window)
{
    window.showNormal();
    window.resize(1200, 760);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void openText(MainWindow &window, const QString &id)
{
    QModelIndex found;
    QList<QModelIndex> todo{QModelIndex()};
    while (!todo.isEmpty() && !found.isValid()) {
        const QModelIndex parent = todo.takeFirst();
        for (int r = 0; r < window.treeModel()->rowCount(parent); ++r) {
            const QModelIndex name = window.treeModel()->index(r, 0, parent);
            if (window.treeModel()->index(r, 1, parent).data().toString() == id)
                found = name;
            todo.append(name);
        }
    }
    QVERIFY2(found.isValid(), qPrintable(id));
    window.treeView()->setCurrentIndex(found);
    window.treeEvent();
}

// Every shown label below `root` has the room its text needs.
void verifyLabelsFit(QWidget *root, int pixelSize)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QString where = QString("%1 at %2 px").arg(label->objectName()).arg(pixelSize);
        // A label that wraps needs more height the narrower it is, so its need is asked for at its
        // present width. Other labels have one fixed preferred height.
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->sizeHint().height();
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(where));
        QVERIFY2(label->height() >= needed, qPrintable(where));
        // The size alone would miss a label cut off by a parent or a scroll area. The visible
        // region is clipped by the ancestors, so it equals the label's own rectangle only when the
        // whole label can be seen.
        QVERIFY2(label->visibleRegion().boundingRect() == label->rect(), qPrintable(where));
    }
}

// A form opened at `pixelSize`: every control in that size, no label or
// button cut.
void verifyFormFollows(QWidget *form, int pixelSize)
{
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTest::qWait(10);
    const QString name = QString::fromLatin1(form->metaObject()->className());
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        const QString where = QString("%1 %2 %3").arg(name, widget->metaObject()->className(), widget->objectName());
        // QFontInfo reports the font really in use, and in pixels even where the size was set in
        // points. Larger is allowed, as a control may have a bigger font of its own.
        QVERIFY2(QFontInfo(widget->font()).pixelSize() >= pixelSize, qPrintable(where));
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty()) {
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(where));
            QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(where));
        }
    }
    verifyLabelsFit(form, pixelSize);
}

} // namespace

class TestReader : public QObject
{
    Q_OBJECT

private slots:
    void stateRoundTrip();
    void badStateIgnored_data();
    void badStateIgnored();
    void stateKeptUnreadable();
    void bookmarks();
    void bookmarkMissing();
    void nextAndPrevious();
    void interfaceSizeSteps();
    void largestSizeInASmallWindow();
    void printedPdf_data();
    void printedPdf();
    void pdfSuffixAsksBeforeOverwriting_data();
    void pdfSuffixAsksBeforeOverwriting();
    void pdfTargets_data();
    void pdfTargets();
    void keysDocumentedAlike();
    void noMnemonicUnderline();
    void selectAllOnContributionPage();
};

// What a window remembers, a new window in the same folder restores.
void TestReader::stateRoundTrip()
{
    WorkingDir dir;
    QString topWords;
    QString leftAt;
    writeSmallLibrary(dir.filePath("db"), longText());
    {
        MainWindow window;
        QDockWidget *dock = window.findChild<QDockWidget *>("dockWidget");
        QVERIFY(dock);
        ReadingPane *hitPane = window.findChild<ReadingPane *>("textBrowser_2");
        QVERIFY(hitPane);
        ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
        QVERIFY(readingPane);
        QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
        QVERIFY(tabs);
        showAndWait(window);
        openText(window, "901");
        auto *reading = static_cast<ReadingPane *>(readingPane);
        reading->zoomBy(3);
        static_cast<ReadingPane *>(hitPane)->zoomBy(-2);
        QTRY_VERIFY(reading->verticalScrollBar()->maximum() > 500);
        reading->verticalScrollBar()->setValue(400);
        topWords = ReadingPlace::firstVisible(reading).quote;
        QVERIFY(topWords.startsWith(QStringLiteral(u"سطر ")));
        window.setInterfaceSize(16);
        dock->setMinimumWidth(330);
        QAction *mark = window.findChild<QAction *>("addBookmarkAct");
        QVERIFY(mark);
        mark->trigger();
        // Paper, then night through the key's action: the day theme to go
        // back to is paper.
        window.findChild<QAction *>("themePaperAct")->trigger();
        window.findChild<QAction *>("themeToggleAct")->trigger();
        QCOMPARE(Theme::instance()->current(), ThemeId::Night);
        {
            ModalAnswerer script;
            script.handle<ReadingStyleDialog>([](ReadingStyleDialog *dialog) {
                auto *faces = dialog->findChild<QComboBox *>("readingFaceBox");
                faces->setCurrentIndex(faces->count() - 1);
                dialog->findChild<QSpinBox *>("lineSpacingBox")->setValue(170);
                dialog->findChild<QRadioButton *>("alignJustifyButton")->setChecked(true);
                dialog->accept();
            });
            window.findChild<QAction *>("readingStyleAct")->trigger();
        }
        tabs->setCurrentIndex(1);
        // The face and spacing moved other words on top since the bookmark.
        leftAt = ReadingPlace::firstVisible(reading).quote;
        QVERIFY(leftAt.startsWith(QStringLiteral(u"سطر ")));
        tabs->setCurrentIndex(2);
        auto *order = window.findChild<QComboBox *>("comboBoxOrder");
        QVERIFY(order);
        order->setCurrentIndex(1);
        window.close();
    }
    // A new start on a light desktop: the stored theme wins.
    Theme::instance()->apply(ThemeId::Light, nullptr);
    QVERIFY(QFile::exists(dir.filePath(WorkingFiles::ReaderState)));
    MainWindow again;
    QLabel *againCountLabel = again.findChild<QLabel *>("label_2");
    QVERIFY(againCountLabel);
    ReadingPane *againHitPane = again.findChild<ReadingPane *>("textBrowser_2");
    QVERIFY(againHitPane);
    ReadingPane *againReadingPane = again.findChild<ReadingPane *>("textBrowser");
    QVERIFY(againReadingPane);
    QTabWidget *againTabs = again.findChild<QTabWidget *>("tabWidget");
    QVERIFY(againTabs);
    showAndWait(again);
    QCOMPARE(again.readerPage()->shownTextId(), QString("901"));
    QCOMPARE(againTabs->currentIndex(), 2);
    QCOMPARE(static_cast<ReadingPane *>(againReadingPane)->pixelSize(), 20);
    QCOMPARE(static_cast<ReadingPane *>(againHitPane)->pixelSize(), 10);
    QCOMPARE(again.interfaceSize(), 16);
    QCOMPARE(QFontInfo(againCountLabel->font()).pixelSize(), 16);
    QCOMPARE(again.bookmarkList()->bookmarks().size(), 1);
    QCOMPARE(again.bookmarkList()->bookmarks().first().id, QString("901"));
    QCOMPARE(again.findChild<QComboBox *>("comboBoxOrder")->currentIndex(), 1);
    QCOMPARE(again.searchPage()->order(), SearchOutcome::Order::BestMatch);
    // The place is the words on top, not pixels.
    QCOMPARE(again.bookmarkList()->bookmarks().first().place.quote, topWords);
    QCOMPARE(again.bookmarkList()->bookmarks().first().scroll, 0);
    againTabs->setCurrentIndex(1);
    QTRY_COMPARE(ReadingPlace::firstVisible(againReadingPane).quote, leftAt);
    // The bookmark opens at its own words.
    QTest::mouseClick(again.bookmarkList()->viewport(), Qt::LeftButton, {},
                      again.bookmarkList()->visualItemRect(again.bookmarkList()->item(0)).center());
    QTRY_COMPARE(ReadingPlace::firstVisible(againReadingPane).quote, topWords);
    QCOMPARE(Theme::instance()->current(), ThemeId::Night);
    QVERIFY(again.findChild<QAction *>("themeNightAct")->isChecked());
    QCOMPARE(again.styleSheet(), Theme::styleSheet(ThemeId::Night));
    const QString face = ReadingStyle::installedFaces().last();
    for (ReadingPane *pane : {againReadingPane, againHitPane}) {
        QCOMPARE(pane->font().family(), face);
        QCOMPARE(int(pane->document()->begin().blockFormat().lineHeight()), 170);
        QCOMPARE(pane->document()->defaultTextOption().alignment(), Qt::AlignJustify);
    }
    again.findChild<QAction *>("themeToggleAct")->trigger();
    QCOMPARE(Theme::instance()->current(), ThemeId::Paper);
    Theme::instance()->apply(ThemeId::Light, nullptr);
}

void TestReader::badStateIgnored_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    QTest::newRow("binary noise") << QByteArray("\x00\xff\xfe[[[\x01=\n\x00", 10) << "file";
    QTest::newRow("bad values") << QByteArray("[reading]\ntext=\"'; DROP TABLE table1; --\"\nscroll=abc\nzoom=-99\n"
                                              "[window]\ntab=99\ninterfaceSize=1000000\ngeometry=@ByteArray(xyz)\n"
                                              "state=@ByteArray(\\0\\0\\0\\xff)\n[search]\norder=99\n")
                                << "file";
    QTest::newRow("too many bookmarks") << ("[bookmarks]\nsize=2000000000\n1\\id=901\n1\\title=" + QByteArray(5000, 'x')
                                            + "\n2\\id=\n")
                                        << "file";
    QTest::newRow("bad theme and reading style")
        << QByteArray("[view]\ntheme=purple\ndayTheme=night\n[reading]\nface=/etc/passwd" + QByteArray(5000, 'x')
                      + "\nlineSpacing=100000\njustified=7\n")
        << "file";
    QTest::newRow("huge file") << QByteArray(2 << 20, '[') << "file";
    QTest::newRow("a folder") << QByteArray() << "folder";
    QTest::newRow("a fifo") << QByteArray() << "fifo";
    QTest::newRow("unreadable") << QByteArray("[window]\ninterfaceSize=20\n") << "unreadable";
}

// A broken or hostile state file starts the program as with none, never
// hangs, and a window closed then writes a good one where it can.
void TestReader::badStateIgnored()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    WorkingDir dir;
    writeSmallLibrary(dir.filePath("db"), longText());
    const QString state = dir.filePath(WorkingFiles::ReaderState);
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(WorkingFiles::ReaderState));
    else if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(state).constData(), 0600), 0);
    else
        writeFile(state, content);
    if (kind == "unreadable")
        QFile::setPermissions(state, QFileDevice::WriteOwner);

    const ReaderState loaded = ReaderState::load(state);
    QVERIFY(loaded.bookmarks.size() <= 1);
    for (const Bookmark &mark : loaded.bookmarks)
        QVERIFY(mark.title.size() <= ReaderState::MaxTitleLength);
    QVERIFY(loaded.tab >= 0 && loaded.tab <= 2);
    QVERIFY(loaded.interfaceSize >= 10 && loaded.interfaceSize <= 20);
    QVERIFY(loaded.readingZoom >= 8 && loaded.readingZoom <= 40);
    QVERIFY(loaded.theme.isEmpty());
    QVERIFY(loaded.dayTheme.isEmpty());
    QVERIFY(loaded.reading.family.size() <= ReadingStyle::MaxFamilyLength);
    QVERIFY(loaded.reading.lineSpacing >= 100 && loaded.reading.lineSpacing <= 250);
    QVERIFY(!loaded.reading.justified);
    QCOMPARE(loaded.reading.bounded().family, QString());
    QVERIFY(!loaded.bestMatchFirst);

    MainWindow window;
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    showAndWait(window);
    QVERIFY(window.interfaceSize() >= 10 && window.interfaceSize() <= 20);
    QVERIFY(tabs->currentIndex() >= 0 && tabs->currentIndex() <= 2);
    // The library was not touched by the stored "id".
    DBConnection db(dir.filePath("db"));
    QCOMPARE(db.selectValue("Select count(*) From table1;"), QString("7"));
    if (kind == "unreadable") {
        // Unless the tests run with the power to read it anyway.
        QFile probe(state);
        QCOMPARE(window.interfaceSize(), probe.open(QIODevice::ReadOnly) ? 20 : 10);
        QFile::setPermissions(state, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    window.close();
    if (kind == "file" || kind == "unreadable") {
        const ReaderState written = ReaderState::load(state);
        QCOMPARE(written.interfaceSize, window.interfaceSize());
    }
}

// An unreadable library shows its message and leaves the state for later.
void TestReader::stateKeptUnreadable()
{
    WorkingDir dir;
    // These bytes lack the header of an SQLite database, so queries on the file fail. The state
    // file is compared byte for byte afterwards, so even rewriting it with the same values would
    // be noticed.
    writeFile(dir.filePath("db"), QByteArray(4096, 'x'));
    const QByteArray kept = "[reading]\ntext=901\n";
    writeFile(dir.filePath(WorkingFiles::ReaderState), kept);
    {
        MainWindow window;
        window.close();
    }
    QCOMPARE(readFile(dir.filePath(WorkingFiles::ReaderState)), kept);
}

void TestReader::bookmarks()
{
    WorkingDir dir;
    writeSmallLibrary(dir.filePath("db"), longText());
    MainWindow window;
    QToolBar *toolBar = window.findChild<QToolBar *>("mainToolBar");
    QVERIFY(toolBar);
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    showAndWait(window);
    BookmarkList *list = window.bookmarkList();
    QCOMPARE(toolBox->itemText(toolBox->indexOf(list->parentWidget())), QString::fromUtf8("نشانک‌ها"));

    openText(window, "903");
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(list->count(), 1);
    // Its title and its book.
    QVERIFY(list->item(0)->text().contains("دوم"));
    QVERIFY(list->item(0)->text().contains("کتاب یک"));
    QCOMPARE(toolBox->currentWidget(), list->parentWidget());
    // The button does the same; the same text is not kept twice.
    auto *button = toolBar->widgetForAction(window.findChild<QAction *>("addBookmarkAct"));
    QVERIFY(button);
    openText(window, "911");
    QTest::mouseClick(button, Qt::LeftButton);
    openText(window, "903");
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->bookmarks().at(0).id, QString("903"));
    QCOMPARE(list->bookmarks().at(1).id, QString("911"));
    // Kept at once.
    QCOMPARE(ReaderState::load(dir.filePath(WorkingFiles::ReaderState)).bookmarks.size(), 2);

    // A click opens one.
    openText(window, "901");
    tabs->setCurrentIndex(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(window.readerPage()->shownTextId(), QString("911"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window.treeView()->currentIndex().siblingAtColumn(1).data().toString(), QString("911"));

    // The context menu removes one.
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(list->actions().contains(list->removeAct));
    list->setCurrentRow(0);
    list->removeAct->trigger();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->bookmarks().first().id, QString("911"));
    QCOMPARE(ReaderState::load(dir.filePath(WorkingFiles::ReaderState)).bookmarks.size(), 1);
}

// A bookmark whose text an update took away shows as missing and opens
// nothing.
void TestReader::bookmarkMissing()
{
    WorkingDir dir;
    writeSmallLibrary(dir.filePath("db"), longText());
    ReaderState state;
    state.bookmarks = {{"904", "سوم", {}, 0, {}}, {"999", "رفته", {}, 0, {}}};
    QVERIFY(state.save(dir.filePath(WorkingFiles::ReaderState)));
    MainWindow window;
    showAndWait(window);
    BookmarkList *list = window.bookmarkList();
    QCOMPARE(list->count(), 2);
    QVERIFY(!list->isMissing(0));
    QVERIFY(list->isMissing(1));
    QVERIFY(list->item(1)->text().contains("رفته"));
    QVERIFY(list->item(1)->text().contains(BookmarkList::missingText()));
    const QString before = window.readerPage()->shownTextId();
    emit list->itemClicked(list->item(1));
    QCOMPARE(window.readerPage()->shownTextId(), before);
    emit list->itemClicked(list->item(0));
    QCOMPARE(window.readerPage()->shownTextId(), QString("904"));
}

void TestReader::nextAndPrevious()
{
    WorkingDir dir;
    writeSmallLibrary(dir.filePath("db"), longText());
    MainWindow window;
    QWidget *readerTab = window.findChild<QWidget *>("tab_2");
    QVERIFY(readerTab);
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    showAndWait(window);
    NavigationLine *line = window.readerPage()->navigation();
    QCOMPARE(line->parentWidget(), readerTab);

    openText(window, "901");
    QCOMPARE(line->crumbs(), QStringList({"کتاب یک", "اول"}));
    QVERIFY(!line->previousAct->isEnabled());
    QVERIFY(line->nextAct->isEnabled());
    // Previous at the first text does nothing.
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(window.readerPage()->shownTextId(), QString("901"));

    const QStringList order{"903", "904", "911"};
    for (const QString &id : order) {
        QTest::keyClick(&window, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(window.readerPage()->shownTextId(), id);
        QCOMPARE(window.treeView()->currentIndex().siblingAtColumn(1).data().toString(), id);
        // One row is the tree's selection, Ctrl held or not: the text's.
        const QModelIndexList selected = window.treeView()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().siblingAtColumn(1).data().toString(), id);
    }
    QVERIFY(!line->nextAct->isEnabled());
    QVERIFY(line->previousAct->isEnabled());
    QTest::keyClick(&window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(window.readerPage()->shownTextId(), QString("911"));
    QCOMPARE(line->crumbs(), QStringList({"کتاب دو", "آخر"}));

    // The buttons step back, through the folder.
    const QList<QToolButton *> buttons = line->findChildren<QToolButton *>();
    QToolButton *previous = nullptr;
    for (QToolButton *button : buttons)
        if (button->defaultAction() == line->previousAct)
            previous = button;
    QVERIFY(previous);
    QTest::mouseClick(previous, Qt::LeftButton);
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(window.readerPage()->shownTextId(), QString("903"));
    QCOMPARE(line->crumbs(), QStringList({"کتاب یک", "فصل", "دوم"}));

    // A part of the line shows its node in the tree.
    toolBox->setCurrentIndex(3);
    // The line's parts were made again for this text.
    for (QToolButton *button : line->findChildren<QToolButton *>())
        if (button->text() == "فصل")
            QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(toolBox->currentIndex(), 0);
    QCOMPARE(window.treeView()->currentIndex().siblingAtColumn(1).data().toString(), QString("902"));
}

// Every step from 10 to 20 px, by the keys, and nothing clipped at any.
void TestReader::interfaceSizeSteps()
{
    QCOMPARE(InterfaceSize::stepped(10, -1), 10);
    QCOMPARE(InterfaceSize::stepped(18, 3), 20);
    WorkingDir dir;
    MainWindow window;
    QLineEdit *query = window.findChild<QLineEdit *>("lineEdit");
    QVERIFY(query);
    QLabel *countLabel = window.findChild<QLabel *>("label_2");
    QVERIFY(countLabel);
    QPushButton *myBooksButton = window.findChild<QPushButton *>("pushButtonMyBooks");
    QVERIFY(myBooksButton);
    QPushButton *addPicButton = window.findChild<QPushButton *>("pushButtonAddPic");
    QVERIFY(addPicButton);
    QPushButton *addWeblogButton = window.findChild<QPushButton *>("pushButtonAddWeblog");
    QVERIFY(addWeblogButton);
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    ReadingPane *readingPane = window.findChild<ReadingPane *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    showAndWait(window);
    window.resize(1366, 800);
    const int reading = static_cast<ReadingPane *>(readingPane)->pixelSize();
    QList<int> seen;
    for (int k = 0; k < 7; ++k) {
        if (k > 0)
            QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
        seen.append(window.interfaceSize());
        QCOMPARE(QFontInfo(query->font()).pixelSize(), window.interfaceSize());
        QCOMPARE(QFontInfo(window.treeView()->font()).pixelSize(), window.interfaceSize());
        QCOMPARE(static_cast<ReadingPane *>(readingPane)->pixelSize(), reading);
        for (int tab = 0; tab < 3; ++tab) {
            for (int page = 0; page < toolBox->count(); ++page) {
                tabs->setCurrentIndex(tab);
                toolBox->setCurrentIndex(page);
                QTest::qWait(10);
                verifyLabelsFit(&window, window.interfaceSize());
            }
        }
        for (const QAbstractButton *caption : toolBox->findChildren<QAbstractButton *>("qt_toolbox_toolboxbutton"))
            QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->text()));
        // In the smallest window a caption that is cut has its whole text in
        // its tool tip.
        window.resize(window.minimumSize());
        QTest::qWait(10);
        for (const QAbstractButton *caption : toolBox->findChildren<QAbstractButton *>("qt_toolbox_toolboxbutton"))
            QVERIFY2(caption->width() >= caption->sizeHint().width() || caption->toolTip() == caption->text(),
                     qPrintable(caption->text()));
        window.resize(1366, 800);
        QTest::qWait(10);
    }
    QCOMPARE(seen, QList<int>({10, 12, 14, 16, 18, 20, 20}));

    // The forms and the tree's dialogs opened at 20 px follow the size.
    {
        ModalAnswerer forms;
        const auto check = [](QDialog *form) {
            verifyFormFollows(form, 20);
            form->reject();
        };
        forms
            .handle<addItem>([](addItem *form) {
                verifyFormFollows(form, 20);
                form->plainTextEdit->setPlainText("کتاب آزمون\n<s>یک\nمتن یک\n<s>دو\nمتن دو");
                form->pushButton->click();
            })
            .press(QMessageBox::Ok)
            .handle<AddPic>(check)
            .handle<AddPic>(check);
        addButton->click();
        addWeblogButton->click();
        addPicButton->click();
        QVERIFY(forms.done());
    }
    {
        // Within the my-books window its tree opens the add and the ordering
        // dialog, each after the other has closed.
        ModalAnswerer forms;
        const auto check = [](QDialog *form) {
            verifyFormFollows(form, 20);
            form->reject();
        };
        const auto then = [](void (DbTreeView::*open)()) {
            return [open](MyBooksWindow *books) {
                verifyFormFollows(books, 20);
                const QAbstractItemModel *rows = books->tree->QTreeView::model();
                QModelIndex book = rows->index(0, 0);
                if (rows->rowCount(book) > 0)
                    book = rows->index(0, 0, book);
                books->tree->setCurrentIndex(book);
                QTimer::singleShot(0, books->tree, open);
            };
        };
        forms.handle<MyBooksWindow>(then(&DbTreeView::addDBItem))
            .handle<AddDirSubDialog>(check)
            .handle<MyBooksWindow>(then(&DbTreeView::SetOrdering))
            .handle<EditOrdering>(check)
            .handle<MyBooksWindow>(check);
        myBooksButton->click();
        QVERIFY(forms.done());
    }
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.interfaceSize(), 18);
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.interfaceSize(), 10);
    QCOMPARE(QFontInfo(countLabel->font()).pixelSize(), 10);
}

// The largest interface size in an 800 x 480 window: the labels of the
// contribution page and the tabs wrap and the page never scrolls sideways,
// the tool bar's overflow button can be seen, and the navigation line cuts
// its parts with «…» instead of clipping them.
void TestReader::largestSizeInASmallWindow()
{
    WorkingDir dir;
    writeSmallLibrary(dir.filePath("db"), longText());
    MainWindow window;
    showAndWait(window);
    window.resize(800, 480);
    window.setInterfaceSize(InterfaceSize::Largest);
    openText(window, "903");
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    toolBox->setCurrentIndex(3);
    QTest::qWait(50);
    QWidget *page = window.findChild<QWidget *>("page_4");
    QVERIFY(page);
    QScrollArea *area = nullptr;
    for (QWidget *at = page->parentWidget(); at && !area; at = at->parentWidget())
        area = qobject_cast<QScrollArea *>(at);
    QVERIFY(area);
    QVERIFY2(!area->horizontalScrollBar()->isVisible(), "the contribution page scrolls sideways");
    for (QLabel *label : page->findChildren<QLabel *>()) {
        QVERIFY2(label->wordWrap(), qPrintable(label->objectName()));
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->objectName()));
    }
    // Every label of the tabs has the room its words need: one that does
    // not wrap is cut mid-word at the window's edge.
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    for (int tab = 0; tab < 3; ++tab) {
        tabs->setCurrentIndex(tab);
        QTest::qWait(20);
        verifyLabelsFit(tabs->currentWidget(), window.interfaceSize());
    }
    tabs->setCurrentIndex(1);
    // The tool bar's overflow button, the only way to its last actions by
    // mouse, shows its arrows.
    auto *overflow = window.findChild<QToolButton *>("qt_toolbar_ext_button");
    QVERIFY(overflow);
    QTRY_VERIFY(overflow->isVisible());
    const QImage withArrows = overflow->grab().toImage();
    const QIcon arrows = overflow->icon();
    overflow->setIcon(QIcon());
    QVERIFY2(overflow->grab().toImage() != withArrows, "the overflow button shows nothing");
    overflow->setIcon(arrows);
    NavigationLine *line = window.readerPage()->navigation();
    QCOMPARE(line->crumbs(), QStringList({"کتاب یک", "فصل", "دوم"}));
    const auto partsFit = [line] {
        int cut = 0;
        for (QToolButton *button : line->findChildren<QToolButton *>()) {
            if (!button->isVisible())
                continue;
            if (button->width() < button->sizeHint().width() || !line->rect().contains(button->geometry()))
                return -1;
            cut += button->text().endsWith(QStringLiteral(u"…"));
        }
        return cut;
    };
    QTRY_VERIFY(partsFit() >= 0);
    // A long name is cut where the line is too short for it.
    QVERIFY(window.library()->rename(
        "902",
        QStringLiteral(
            u"فصلی با نامی بسیار بلند که در این پنجرهٔ کوچک هرگز جا نمی‌شود")));
    QTRY_VERIFY(window.treeView()->currentIndex().parent().data().toString().startsWith(QStringLiteral(u"فصلی")));
    line->setText("903");
    QVERIFY2(line->crumbs().value(1).startsWith(QStringLiteral(u"فصلی")), qPrintable(line->crumbs().join('/')));
    QTRY_VERIFY(partsFit() >= 1);
}

namespace {

struct Word
{
    QString text;
    QRectF box;
};

// The words pdftotext finds on the pages of `file`, with their boxes in
// points, and the first page's size.
QList<Word> wordsOf(const QString &file, QSizeF *page)
{
    QProcess text;
    text.start("pdftotext", {"-bbox", "-enc", "UTF-8", file, "-"});
    if (!text.waitForFinished(20000) || text.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    const QRegularExpressionMatch size
        = QRegularExpression(R"re(<page width="([\d.]+)" height="([\d.]+)")re").match(html);
    if (size.hasMatch())
        *page = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    QList<Word> words;
    const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5).normalized(QString::NormalizationForm_KC),
                      QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

} // namespace

void TestReader::printedPdf_data()
{
    QTest::addColumn<int>("panePixels");
    QTest::addColumn<double>("bodyPoints");
    QTest::newRow("the pane at its default size") << 14 << 11.5;
    QTest::newRow("the pane zoomed in") << 28 << 23.0;
    QTest::newRow("the pane zoomed out") << 10 << 8.2;
}

// The PDF holds the title and then the text, right to left in the shaped
// Naskh, at a size readable on paper that follows the pane's zoom (a size
// the text gives in pixels too), within margins.
void TestReader::printedPdf()
{
    QFETCH(int, panePixels);
    QFETCH(double, bodyPoints);
    QTemporaryDir dir;
    QTextDocument shown;
    shown.setHtml("<p>متن نمونه برای چاپ Sample</p><p><span style=\"font-size:14px\">Pixels</span></p>");
    const QString file = dir.filePath("out.pdf");
    writeFile(file, TextPrinter::pdf("عنوان آزمون Title", &shown, AppFonts::font(panePixels)));
    const QByteArray pdf = readFile(file);
    QVERIFY(pdf.startsWith("%PDF-"));
    QSizeF page;
    const QList<Word> words = wordsOf(file, &page);
    if (words.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const auto find = [&words](const QString &text) {
        for (const Word &word : words)
            if (word.text == text)
                return word.box;
        return QRectF();
    };
    const QRectF title = find("Title");
    const QRectF sample = find("Sample");
    const QRectF pixels = find("Pixels");
    QVERIFY(title.isValid() && sample.isValid() && pixels.isValid());
    // A word's box is its face's full height, about 1.36 times its size.
    const auto points = [](const QRectF &box) { return box.height() / 1.362; };
    QVERIFY2(qAbs(points(sample) - bodyPoints) < 0.6, qPrintable(QString::number(points(sample))));
    // As on the screen, a size the text gives itself does not zoom.
    QVERIFY2(qAbs(points(pixels) - TextPrinter::DefaultBodyPoints) < 0.6, qPrintable(QString::number(points(pixels))));
    QVERIFY2(qAbs(points(title) - bodyPoints * TextPrinter::TitleScale) < 0.9,
             qPrintable(QString::number(points(title))));
    // The title stands above the text, and the text reads right to left:
    // the Latin word closes the Persian line at its left, and the line
    // starts at the right margin.
    QVERIFY(title.bottom() <= sample.top());
    qreal lineRight = 0;
    for (const Word &word : words) {
        if (word.box.top() != sample.top() || word.text == "Sample")
            continue;
        QVERIFY2(word.box.left() > sample.right(), qPrintable(word.text));
        lineRight = qMax(lineRight, word.box.right());
    }
    // Margins of 2 cm all round on A4; the page's number stands in the
    // bottom one.
    QCOMPARE(qRound(page.width()), 595);
    QVERIFY2(qAbs(lineRight - (page.width() - 62.4)) < 2, qPrintable(QString::number(lineRight)));
    for (const Word &word : words) {
        const qreal margin = word.text == "1" && word.box.top() > page.height() / 2 ? 14 : 56;
        QVERIFY2(word.box.left() >= margin && word.box.right() <= page.width() - margin, qPrintable(word.text));
        QVERIFY2(word.box.top() >= margin && word.box.bottom() <= page.height() - margin, qPrintable(word.text));
    }
    // In reading order, the title first, the Persian in its shaped forms.
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", file, "-"});
    QVERIFY(text.waitForFinished(20000));
    const QString plain = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(plain.indexOf("Title") < plain.indexOf("Sample"));
    QVERIFY2(plain.normalized(QString::NormalizationForm_KC).contains("عنوان آزمون"), qPrintable(plain));
    QProcess info;
    info.start("pdfinfo", {file});
    QVERIFY(info.waitForFinished(20000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1")));
}

void TestReader::pdfSuffixAsksBeforeOverwriting_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("kept") << QMessageBox::No;
    QTest::newRow("replaced") << QMessageBox::Yes;
}

// A name chosen without ".pdf" gets it; a file of that name is replaced
// only after a question whose preselected answer keeps it.
void TestReader::pdfSuffixAsksBeforeOverwriting()
{
    QFETCH(QMessageBox::StandardButton, answer);
    WorkingDir dir;
    QTemporaryDir out;
    const QByteArray old("not a pdf");
    writeFile(out.filePath("out.pdf"), old);
    MainWindow window;
    showAndWait(window);
    auto *save = window.findChild<QAction *>("savePdfAct");
    QVERIFY(save);
    {
        ModalAnswerer script;
        script
            .handle<QFileDialog>([&](QFileDialog *dialog) {
                // The name is given without an ending, so the question about "out.pdf" can only
                // appear if the ending is added before looking for an existing file.
                dialog->selectFile(out.filePath("out"));
                // Through QDialog: the file dialog keeps its own accept() protected.
                static_cast<QDialog *>(dialog)->accept();
            })
            .press(answer, QString::fromUtf8("ذخیره به صورت PDF"),
                   QString::fromUtf8("پرونده «%1» از پیش هست. جایگزین شود؟").arg(out.filePath("out.pdf")));
        save->trigger();
        QVERIFY(script.done());
        QCOMPARE(script.last().preselected, QMessageBox::No);
    }
    // Whatever the answer, nothing may appear under the bare name. The old bytes are no PDF, so
    // the next check tells a kept file from a replaced one.
    QVERIFY(!QFile::exists(out.filePath("out")));
    const QByteArray now = readFile(out.filePath("out.pdf"));
    if (answer == QMessageBox::No)
        QCOMPARE(now, old);
    else
        QVERIFY(now.startsWith("%PDF-"));

    // A new name is written without a question.
    {
        ModalAnswerer script;
        // No answer is queued for a message box here, so the file dialog is the only step this
        // save is prepared for.
        script.handle<QFileDialog>([&](QFileDialog *dialog) {
            dialog->selectFile(out.filePath("new"));
            static_cast<QDialog *>(dialog)->accept();
        });
        save->trigger();
        QVERIFY(script.done());
    }
    QVERIFY(readFile(out.filePath("new.pdf")).startsWith("%PDF-"));
}

void TestReader::pdfTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("printing");
    QTest::newRow("saved over a pipe") << "pipe" << false;
    QTest::newRow("printed to a pipe") << "pipe" << true;
    QTest::newRow("printed to a device") << "device" << true;
    QTest::newRow("saved on a full disk") << "full" << false;
    QTest::newRow("printed to a file on a full disk") << "full" << true;
    QTest::newRow("saved in a folder of the system's") << "system" << false;
    QTest::newRow("saved over a folder") << "folder" << false;
    QTest::newRow("saved in a read-only folder") << "read-only" << false;
}

// A PDF that cannot be written whole is not written at all: a pipe, a
// device or a folder is refused before anything opens it, a write that
// fails leaves the old file as it was, the failure is told in Persian, and
// a folder of the system's is not offered as the next place to save.
void TestReader::pdfTargets()
{
    QFETCH(QString, kind);
    QFETCH(bool, printing);
    if (kind == "read-only" && ::geteuid() == 0)
        QSKIP("the tests run with the power to write in a read-only folder");
    WorkingDir dir;
    writeSmallLibrary(dir.filePath("db"), longText());
    QTemporaryDir out;
    MainWindow window;
    showAndWait(window);
    TextOutput *output = window.findChild<TextOutput *>();
    QVERIFY(output);
    openText(window, "903");
    // A first PDF, saved as usual, makes its folder the next place.
    const QByteArray old("the PDF of before");
    writeFile(out.filePath("old.pdf"), old);
    {
        ModalAnswerer script;
        script.handle<QFileDialog>([&](QFileDialog *dialog) {
            dialog->selectFile(out.filePath("first"));
            static_cast<QDialog *>(dialog)->accept();
        });
        window.findChild<QAction *>("savePdfAct")->trigger();
        QVERIFY(script.done());
    }
    QVERIFY(readFile(out.filePath("first.pdf")).startsWith("%PDF-"));
    QCOMPARE(output->saveFolder(), out.path());

    QString target = out.filePath("old.pdf");
    if (kind == "pipe") {
        QFile::remove(target);
        QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (kind == "device") {
        target = "/dev/full";
    } else if (kind == "system") {
        target = "/proc/self/sorvand.pdf";
    } else if (kind == "folder") {
        QFile::remove(target);
        QVERIFY(QDir(out.path()).mkdir("old.pdf"));
    } else if (kind == "read-only") {
        QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const bool exists = QFileInfo::exists(target);
    const QString chosen = target.chopped(4);

    ModalAnswerer script;
    if (!printing) {
        script.handle<QFileDialog>([&](QFileDialog *dialog) {
            dialog->selectFile(chosen);
            static_cast<QDialog *>(dialog)->accept();
        });
        if (exists)
            script.press(QMessageBox::Yes, QString::fromUtf8("ذخیره به صورت PDF"));
    }
    script.pressStarting(QMessageBox::Ok, QString::fromUtf8("ذخیره به صورت PDF"),
                         QString::fromUtf8("پرونده PDF نوشته نشد: "));
    // A disk that takes no more than a few bytes of a new file.
    rlimit before{};
    if (kind == "full") {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    if (printing) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(target);
        output->printWith(&printer);
    } else {
        window.findChild<QAction *>("savePdfAct")->trigger();
    }
    if (kind == "full")
        setrlimit(RLIMIT_FSIZE, &before);
    if (kind == "read-only")
        QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(script.done(), qPrintable(script.lines().join('\n')));
    QVERIFY2(script.last().text.size() > QString::fromUtf8("پرونده PDF نوشته نشد: ").size() + 10,
             qPrintable(script.last().text));
    if (kind == "full" || kind == "read-only")
        QCOMPARE(readFile(target), old);
    if (kind == "pipe")
        QVERIFY(!QFileInfo(target).isFile());
    // Nothing half written is left beside it.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), kind == "folder" ? 1 : 2);
    QCOMPARE(output->saveFolder(), out.path());
}

// Every key README's keyboard section lists, the manual page and the in-app
// help list too, and the README lists every key the window's actions take.
void TestReader::keysDocumentedAlike()
{
    const QString readme = QString::fromUtf8(readFile(QStringLiteral(SORVAND_SOURCE_DIR "/README.md")));
    const qsizetype start = readme.indexOf("\n## Keyboard\n");
    QVERIFY(start >= 0);
    const QString section = readme.mid(start, readme.indexOf("\n## ", start + 5) - start);
    QStringList keys;
    const QRegularExpression row("^\\| ([^|]+) \\|", QRegularExpression::MultilineOption);
    for (auto rows = row.globalMatch(section); rows.hasNext();) {
        const QString cell = rows.next().captured(1);
        for (auto key = QRegularExpression("`([^`]+)`").globalMatch(cell); key.hasNext();)
            keys.append(key.next().captured(1));
    }
    QVERIFY2(keys.size() > 25, qPrintable(keys.join(' ')));
    const QString manual = QString::fromUtf8(readFile(QStringLiteral(SORVAND_SOURCE_DIR "/resources/sorvand.1.in")));
    WorkingDir dir;
    seedLibrary("db");
    DBConnection db("db");
    const QString help = db.selectValue("SELECT Text FROM table1Value WHERE idText=522442374;");
    QVERIFY(help.contains(QString::fromUtf8("صفحه‌کلید")));
    for (const QString &key : std::as_const(keys)) {
        // The manual page writes each key in bold, alone or in a list.
        QVERIFY2(QRegularExpression("^\\.BR? (.*[ \"])?" + QRegularExpression::escape(key) + "([ \"].*)?$",
                                    QRegularExpression::MultilineOption)
                     .match(manual)
                     .hasMatch(),
                 qPrintable("the manual page lacks " + key));
        const QString spoken = key == "Left" ? QString::fromUtf8("چپ")
            : key == "Right"                 ? QString::fromUtf8("راست")
            : key == "Up"                    ? QString::fromUtf8("بالا")
            : key == "Down"                  ? QString::fromUtf8("پایین")
                                             : key;
        QVERIFY2(help.contains(spoken), qPrintable("the help lacks " + key));
    }
    // The keys the window's actions take are all among them.
    MainWindow window;
    for (const QAction *action : window.findChildren<QAction *>()) {
        for (const QKeySequence &sequence : action->shortcuts()) {
            const QString key
                = sequence.toString(QKeySequence::PortableText).replace("PgDown", "PageDown").replace("PgUp", "PageUp");
            QVERIFY2(keys.contains(key), qPrintable(action->objectName() + " takes " + key));
        }
    }
}

// A menu item with a mnemonic draws exactly as the same text without one.
void TestReader::noMnemonicUnderline()
{
    // Draws a one-item menu into an image without showing it. No action is active, so a highlight
    // cannot add a difference, and two images differ only through the text and the style.
    const auto draw = [](QStyle *style, const QString &text) {
        QMenu menu;
        menu.setStyle(style);
        menu.setLayoutDirection(Qt::RightToLeft);
        menu.setFont(AppFonts::font(16));
        menu.addAction(text);
        menu.setActiveAction(nullptr);
        return menu.grab().toImage();
    };
    // QWidget::setStyle() does not take ownership, so the style is held here and outlives the
    // menus drawn with it.
    std::unique_ptr<QStyle> plain(QStyleFactory::create("Fusion"));
    PlainMnemonicStyle ours(QStyleFactory::create("Fusion"));
    // The test sees an underline where one is drawn.
    QVERIFY(draw(plain.get(), "ب&رش") != draw(plain.get(), "برش"));
    QCOMPARE(draw(&ours, "ب&رش"), draw(&ours, "برش"));
    QCOMPARE(draw(&ours, "&چسباندن"), draw(&ours, "چسباندن"));

    PlainMnemonicStyle::install();
    QVERIFY(qobject_cast<PlainMnemonicStyle *>(QApplication::style()));
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_UnderlineShortcut), 0);
}

// Ctrl+A selects on the contribution page; it does not open the book form.
void TestReader::selectAllOnContributionPage()
{
    WorkingDir dir;
    MainWindow window;
    QLabel *sendNote = window.findChild<QLabel *>("label_8");
    QVERIFY(sendNote);
    QToolBox *toolBox = window.findChild<QToolBox *>("toolBox");
    QVERIFY(toolBox);
    showAndWait(window);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    toolBox->setCurrentIndex(3);
    ModalAnswerer none;
    sendNote->setFocus();
    QTest::keyClick(sendNote, Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(50);
    QVERIFY(none.seen().isEmpty());
    QCOMPARE(sendNote->selectedText().replace(QChar::ParagraphSeparator, '\n'), sendNote->text());
}

// Supplies main() with a QApplication. The class is declared in a source file, so its generated
// meta-object code has to be included below for the slots to be found.
QTEST_MAIN(TestReader)
#include "TestReader.moc"
