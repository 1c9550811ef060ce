// Reading as study: highlights and notes on the words, their page, copying
// with the reference, the steps back and forward, the search history and
// the place kept as words. On the real window over a real library file.
#include "app/BookmarkList.h"
#include "app/MainWindow.h"
#include "app/NoteActions.h"
#include "app/NoteDialog.h"
#include "app/NotesPage.h"
#include "app/PaneMarks.h"
#include "app/ReaderPage.h"
#include "app/ReaderState.h"
#include "app/ReadingHistory.h"
#include "app/ReadingPlace.h"
#include "resources/Contrast.h"
#include "resources/PaneLayers.h"
#include "resources/Theme.h"
#include "search/FindBar.h"
#include "search/ReadingPane.h"
#include "search/SearchHistory.h"
#include "search/SearchPage.h"
#include "store/DBConnection.h"
#include "store/NotesExchange.h"
#include "store/NotesStore.h"
#include "store/WorkingFiles.h"
#include "support/ModalAnswerer.h"
#include "support/TestSupport.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolTip>

namespace {

const QString FirstWords = QStringLiteral(u"بردباری کلید گشایش است");

// A paragraph long enough to wrap at every width the tests use.
QString paragraph(int k)
{
    return QStringLiteral(u"بند %1: ").arg(k)
        + QStringLiteral(u"سخن از آداب خواندن و نوشتن است و هر سطر آن را باید با آرامش خواند تا معنای آن روشن شود. ")
              .repeated(3);
}

QString longText()
{
    QStringList paragraphs;
    for (int k = 0; k < 60; ++k)
        paragraphs.append(paragraph(k));
    paragraphs.insert(5, FirstWords + QStringLiteral(u" و جوینده یابنده است."));
    return paragraphs.join(QStringLiteral("\n\n"));
}

// Two books; texts in tree order 901 (long, in a folder), 903, 911.
void writeLibrary(const QString &file)
{
    DBConnection db(file);
    db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, ordering "
            "NUMERIC, Date DATE, BookId NUMERIC);",
            "ok");
    db.exec("CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);", "ok");
    const QList<QStringList> rows{
        {"900", "کتاب یک", "0", "0", "1"}, {"902", "فصل", "900", "0", "1"},   {"901", "اول", "902", "1", "1"},
        {"903", "دوم", "900", "1", "2"},   {"910", "کتاب دو", "0", "0", "2"}, {"911", "آخر", "910", "1", "1"},
    };
    for (const QStringList &row : rows) {
        db.exec(QString("INSERT INTO table1 VALUES (%1, %2, %3, %4, 0, %5, '', 0);")
                    .arg(row[0], DBConnection::quote(row[1]), row[2], row[3], row[4]),
                "ok");
        if (row[3] == "1")
            db.exec(QString("INSERT INTO table1Value VALUES (%1, %1, %2, '', 0);")
                        .arg(row[0],
                             DBConnection::quote(row[0] == "901" ? longText()
                                                                 : QStringLiteral(u"متن %1 با بردباری").arg(row[1]))),
                    "ok");
    }
    QVERIFY2(db.errors.isEmpty(), qPrintable(db.errors.join('\n')));
}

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

// Selects `words` (its `occurrence`th time) in `pane`.
void select(QTextEdit *pane, const QString &words, int occurrence = 0)
{
    const QString plain = pane->toPlainText();
    qsizetype at = plain.indexOf(words);
    for (int k = 0; k < occurrence && at >= 0; ++k)
        at = plain.indexOf(words, at + 1);
    QVERIFY2(at >= 0, qPrintable(words));
    QTextCursor cursor(pane->document());
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + words.size()), QTextCursor::KeepAnchor);
    pane->setTextCursor(cursor);
}

QString markedText(QTextEdit *pane, const QTextEdit::ExtraSelection &mark)
{
    Q_UNUSED(pane)
    return mark.cursor.selection().toPlainText();
}

// The highlight marks painted on `pane` (not the paragraph read aloud).
QList<QTextEdit::ExtraSelection> highlightMarks(QTextEdit *pane)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const QTextEdit::ExtraSelection &mark : pane->extraSelections()) {
        if (mark.format.background().style() != Qt::NoBrush
            || mark.format.underlineStyle() != QTextCharFormat::NoUnderline)
            marks.append(mark);
    }
    return marks;
}

} // namespace

class TestStudy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void highlightsPaintedAtTheirWords();
    void searchMarkStaysOnTop_data();
    void searchMarkStaysOnTop();
    void findMarkStaysOnTop_data();
    void findMarkStaysOnTop();
    void notesWrittenListedAndDeleted();
    void noteKeptWhenItsTextChanges();
    void copyWithReference();
    void exportAndImport();
    void historyOrderAndEnds();
    void historyKeepsPlaceAndHits();
    void historyArrowsPointTheWayOfTheWindow();
    void placeKeptAtAnyWidth();
    void oldPixelPlaceStillOpens();
    void searchHistory();
    void searchHistoryKeptHoweverTheRunEnds_data();
    void searchHistoryKeptHoweverTheRunEnds();
    void damagedNotesFileToldAndKept();
    void keysHaveOneOwner();

private:
    std::unique_ptr<WorkingDir> dir;
};

void TestStudy::init()
{
    dir = std::make_unique<WorkingDir>();
    writeLibrary(dir->filePath("db"));
    Theme::instance()->apply(ThemeId::Light, nullptr);
}

void TestStudy::cleanup()
{
    Theme::instance()->apply(ThemeId::Light, nullptr);
    dir.reset();
}

// Highlighted words are stored, painted in their colour at those words each
// time the text is shown, and in the hit pane too.
void TestStudy::highlightsPaintedAtTheirWords()
{
    MainWindow window;
    showAndWait(window);
    openText(window, "901");
    ReadingPane *pane = window.readerPage()->pane();
    select(pane, FirstWords);
    QTest::keyClick(pane, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.notesStore()->all().size(), 1);
    const StudyNote stored = window.notesStore()->all().first();
    QCOMPARE(stored.anchor.quote, FirstWords);
    QCOMPARE(stored.colour, StudyNote::Colour::Yellow);
    QCOMPARE(stored.reference, QStringLiteral(u"کتاب یک › فصل › اول"));
    QTRY_COMPARE(highlightMarks(pane).size(), 1);
    QCOMPARE(markedText(pane, highlightMarks(pane).first()), FirstWords);
    QCOMPARE(highlightMarks(pane).first().format.background().color(), Theme::colour(ThemeColour::MarkYellow));

    // A colour from the menu; the same words again take it.
    select(pane, FirstWords);
    window.noteActions()->colourAction(StudyNote::Colour::Green)->trigger();
    QCOMPARE(window.notesStore()->all().size(), 1);
    QCOMPARE(window.notesStore()->all().first().colour, StudyNote::Colour::Green);
    QTRY_COMPARE(highlightMarks(pane).first().format.background().color(), Theme::colour(ThemeColour::MarkGreen));

    // Another text shows none; back on this one it is painted again.
    openText(window, "903");
    QTRY_VERIFY(highlightMarks(pane).isEmpty());
    openText(window, "901");
    QTRY_COMPARE(highlightMarks(pane).size(), 1);
    // A theme change repaints it in the new theme's colour.
    Theme::instance()->apply(ThemeId::Night, &window);
    QCOMPARE(highlightMarks(pane).first().format.background().color(),
             ThemeColours::colour(ThemeId::Night, ThemeColour::MarkGreen));

    // With nothing selected, nothing is stored, and the reader is told.
    pane->setTextCursor(QTextCursor(pane->document()));
    window.findChild<QAction *>("highlightAct")->trigger();
    QCOMPARE(window.notesStore()->all().size(), 1);
    QVERIFY(QFileInfo::exists(WorkingFiles::Notes));
}

void TestStudy::searchMarkStaysOnTop_data()
{
    QTest::addColumn<ThemeId>("theme");
    QTest::addColumn<StudyNote::Colour>("colour");
    for (const ThemeId theme : ThemeColours::AllThemes) {
        for (const StudyNote::Colour colour :
             {StudyNote::Colour::Yellow, StudyNote::Colour::Green, StudyNote::Colour::Blue, StudyNote::Colour::Pink})
            QTest::addRow("%s, colour %d", qPrintable(ThemeColours::key(theme)), int(colour)) << theme << colour;
    }
}

// A searched word inside a highlight keeps the search mark: the highlight
// leaves it uncovered, and the body text on the highlight stands 7:1.
void TestStudy::searchMarkStaysOnTop()
{
    QFETCH(ThemeId, theme);
    QFETCH(StudyNote::Colour, colour);
    MainWindow window;
    Theme::instance()->apply(theme, &window);
    showAndWait(window);
    auto *query = window.searchPage()->findChild<QLineEdit *>("lineEdit");
    QVERIFY(query);
    query->setText(QStringLiteral(u"کلید"));
    window.searchPage()->on_pushButton_clicked();
    auto *hits = window.searchPage()->findChild<QTableView *>("tableView");
    QVERIFY(hits);
    QTRY_VERIFY(hits->model()->rowCount() > 0);
    window.searchPage()->on_tableView_clicked(hits->model()->index(0, 1));
    ReadingPane *pane = window.searchPage()->hitPane();
    QVERIFY(pane->toPlainText().contains(FirstWords));
    select(pane, FirstWords);
    QVERIFY(window.noteActions()->highlight(window.hitMarks(), colour));

    const int searched = int(pane->toPlainText().indexOf(QStringLiteral(u"کلید")));
    QTRY_COMPARE(highlightMarks(pane).size(), 2);
    QString covered;
    for (const QTextEdit::ExtraSelection &mark : highlightMarks(pane)) {
        QVERIFY(mark.cursor.selectionEnd() <= searched || mark.cursor.selectionStart() >= searched + 4);
        QCOMPARE(mark.format.background().color(),
                 ThemeColours::colour(theme, ThemeColours::Marks.at(int(colour) - 1)));
        QVERIFY(Contrast::ratio(mark.format.foreground().color(), mark.format.background().color()) >= 7);
        covered += markedText(pane, mark);
    }
    QCOMPARE(covered, QString(FirstWords).remove(QStringLiteral(u"کلید")));
    // The search mark is still drawn there.
    const QTextBlock block = pane->document()->findBlock(searched);
    bool marked = false;
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        marked |= range.start <= searched - block.position()
            && range.format.background().color() == ThemeColours::colour(theme, ThemeColour::SearchMark);
    QVERIFY(marked);
}

void TestStudy::findMarkStaysOnTop_data()
{
    QTest::addColumn<ThemeId>("theme");
    for (const ThemeId theme : ThemeColours::AllThemes)
        QTest::addRow("%s", qPrintable(ThemeColours::key(theme))) << theme;
}

// The words the find bar finds inside a highlight keep its mark; the
// highlight closes over them again when the bar finds other words or closes.
void TestStudy::findMarkStaysOnTop()
{
    QFETCH(ThemeId, theme);
    MainWindow window;
    Theme::instance()->apply(theme, &window);
    showAndWait(window);
    openText(window, "901");
    ReadingPane *pane = window.readerPage()->pane();
    select(pane, FirstWords);
    QVERIFY(window.noteActions()->highlight(window.readingMarks(), StudyNote::Colour::Pink));
    QTRY_COMPARE(highlightMarks(pane).size(), 1);

    const auto covered = [pane] {
        QString words;
        for (const QTextEdit::ExtraSelection &mark : highlightMarks(pane))
            words += markedText(pane, mark);
        return words;
    };
    // The background the text's own marks give the character at `position`.
    const auto ownMark = [pane](int position) {
        const QTextBlock block = pane->document()->findBlock(position);
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            const int at = position - block.position();
            if (range.start <= at && at < range.start + range.length)
                return range.format.background().color();
        }
        return QColor();
    };
    const QString plain = pane->toPlainText();
    FindBar *bar = window.readerPage()->findBar();
    auto *box = bar->findChild<QLineEdit *>("findLineEdit");
    QVERIFY(box);
    pane->setFocus();
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isOpen());

    box->setText(QStringLiteral(u"کلید"));
    QCOMPARE(bar->matchCount(), 1);
    QTRY_COMPARE(covered(), QString(FirstWords).remove(QStringLiteral(u"کلید")));
    const int key = int(plain.indexOf(QStringLiteral(u"کلید")));
    QCOMPARE(ownMark(key), ThemeColours::colour(theme, ThemeColour::Selection));

    // Two matches: the current one and the other, both left visible.
    box->setText(QStringLiteral(u"گشایش/بردباری"));
    QCOMPARE(bar->matchCount(), 2);
    QTRY_COMPARE(covered(), QStringLiteral(u" کلید  است"));
    const QSet<QRgb> both{ownMark(int(plain.indexOf(QStringLiteral(u"گشایش")))).rgb(),
                          ownMark(int(plain.indexOf(QStringLiteral(u"بردباری")))).rgb()};
    QCOMPARE(both,
             (QSet<QRgb>{ThemeColours::colour(theme, ThemeColour::Selection).rgb(),
                         ThemeColours::colour(theme, ThemeColour::SearchMark).rgb()}));
    QCOMPARE(ownMark(key), QColor());

    // Words the highlight does not hold leave it whole.
    box->setText(QStringLiteral(u"جوینده"));
    QTRY_COMPARE(covered(), FirstWords);

    box->setText(QStringLiteral(u"بردباری"));
    QTRY_COMPARE(covered(), QString(FirstWords).remove(QStringLiteral(u"بردباری")));
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!bar->isOpen());
    QTRY_COMPARE(covered(), FirstWords);
    QCOMPARE(highlightMarks(pane).size(), 1);
}

// A note written on words: stored, marked, in a tool tip, on the notes page
// with its reference; the page opens it at its words, edits and deletes it
// after asking, No preselected.
void TestStudy::notesWrittenListedAndDeleted()
{
    MainWindow window;
    showAndWait(window);
    openText(window, "901");
    ReadingPane *pane = window.readerPage()->pane();
    select(pane, FirstWords);
    {
        ModalAnswerer script;
        script.handle<NoteDialog>([](NoteDialog *dialog) {
            dialog->editor()->setPlainText(QStringLiteral(u"  یادداشتی بر بردباری  "));
            dialog->accept();
        });
        window.findChild<QAction *>("noteAct")->trigger();
    }
    QCOMPARE(window.notesStore()->all().size(), 1);
    const StudyNote note = window.notesStore()->all().first();
    QCOMPARE(note.note, QStringLiteral(u"یادداشتی بر بردباری"));
    QCOMPARE(note.colour, StudyNote::Colour::None);
    QTRY_COMPARE(window.readingMarks()->shown().size(), 1);
    QCOMPARE(highlightMarks(pane).first().format.underlineStyle(), QTextCharFormat::DashUnderline);

    // Its tool tip, over its words.
    pane->setTextCursor(QTextCursor(pane->document()));
    const int inside = int(pane->toPlainText().indexOf(FirstWords)) + 3;
    QTextCursor at(pane->document());
    at.setPosition(inside);
    pane->ensureCursorVisible();
    pane->setTextCursor(at);
    pane->ensureCursorVisible();
    const QPoint over = pane->cursorRect(at).center() + QPoint(-2, 0);
    QHelpEvent tip(QEvent::ToolTip, over, pane->viewport()->mapToGlobal(over));
    QApplication::sendEvent(pane->viewport(), &tip);
    QTRY_COMPARE(QToolTip::text(), note.note);
    QToolTip::hideText();

    // The page lists it: words, note, book › title.
    NotesPage *page = window.notesPage();
    QListWidget *rows = page->list();
    QCOMPARE(rows->count(), 1);
    QVERIFY(rows->item(0)->text().contains(FirstWords));
    QVERIFY(rows->item(0)->text().contains(note.note));
    QVERIFY(rows->item(0)->text().contains(QStringLiteral(u"کتاب یک › فصل › اول")));
    QVERIFY(!page->isLost(0));

    // A click opens the text at its words, from another text and tab.
    openText(window, "911");
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(0);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0)).center());
    QCOMPARE(window.readerPage()->shownTextId(), QString("901"));
    QCOMPARE(pane->textCursor().selectedText(), FirstWords);
    QTRY_VERIFY(ReadingPlace::firstVisible(pane).quote.startsWith(FirstWords));

    // Edited from the page.
    rows->setCurrentRow(0);
    {
        ModalAnswerer script;
        script.handle<NoteDialog>([](NoteDialog *dialog) {
            QCOMPARE(dialog->editor()->toPlainText(), QStringLiteral(u"یادداشتی بر بردباری"));
            dialog->editor()->setPlainText(QStringLiteral(u"دگرگون شد"));
            dialog->accept();
        });
        page->findChild<QAction *>("editNoteAct")->trigger();
    }
    QCOMPARE(window.notesStore()->all().first().note, QStringLiteral(u"دگرگون شد"));
    QVERIFY(rows->item(0)->text().contains(QStringLiteral(u"دگرگون شد")));

    // Deleting asks; No keeps it, Yes deletes it.
    rows->setCurrentRow(0);
    {
        ModalAnswerer script;
        script.press(QMessageBox::No, QStringLiteral(u"حذف یادداشت"));
        page->findChild<QAction *>("removeNoteAct")->trigger();
        QCOMPARE(script.last().preselected, QMessageBox::No);
        QCOMPARE(script.last().icon, QMessageBox::Warning);
    }
    QCOMPARE(window.notesStore()->all().size(), 1);
    {
        ModalAnswerer script;
        script.press(QMessageBox::Yes, QStringLiteral(u"حذف یادداشت"));
        page->findChild<QAction *>("removeNoteAct")->trigger();
    }
    QVERIFY(window.notesStore()->all().isEmpty());
    QCOMPARE(rows->count(), 0);
    QTRY_VERIFY(highlightMarks(pane).isEmpty());
}

// The library changes under the notes: a paragraph added before the words
// leaves them marked at their place; a text gone keeps its note, listed as
// lost.
void TestStudy::noteKeptWhenItsTextChanges()
{
    {
        MainWindow window;
        showAndWait(window);
        openText(window, "901");
        select(window.readerPage()->pane(), FirstWords);
        QVERIFY(window.noteActions()->highlight(window.readingMarks(), StudyNote::Colour::Blue));
        openText(window, "903");
        select(window.readerPage()->pane(), QStringLiteral(u"متن دوم"));
        QVERIFY(window.noteActions()->highlight(window.readingMarks(), StudyNote::Colour::Pink));
        window.close();
    }
    {
        // An update of the library: a new first paragraph, and 903 gone.
        DBConnection db(dir->filePath("db"));
        QVERIFY(db.run("UPDATE table1Value SET Text = "
                       + DBConnection::quote(QStringLiteral(u"پیشگفتار تازه.\n\n") + longText())
                       + " WHERE idText = 901;"));
        QVERIFY(db.run("DELETE FROM table1 WHERE id = 903; DELETE FROM table1Value WHERE idText = 903;"));
    }
    MainWindow window;
    showAndWait(window);
    openText(window, "901");
    ReadingPane *pane = window.readerPage()->pane();
    QTRY_COMPARE(highlightMarks(pane).size(), 1);
    QCOMPARE(markedText(pane, highlightMarks(pane).first()), FirstWords);
    QCOMPARE(window.notesStore()->all().size(), 2);
    NotesPage *page = window.notesPage();
    QCOMPARE(page->list()->count(), 2);
    int lost = -1;
    for (int row = 0; row < 2; ++row) {
        if (page->noteAt(row).textId == "903")
            lost = row;
    }
    QVERIFY(lost >= 0);
    QVERIFY(page->isLost(lost));
    QVERIFY(!page->isLost(1 - lost));
    QVERIFY(page->list()->item(lost)->text().contains(NotesPage::lostText()));
    // Its reference is the one it had.
    QVERIFY(page->list()->item(lost)->text().contains(QStringLiteral(u"کتاب یک › دوم")));
}

// Ctrl+Shift+C copies the words, a new line and the reference, as plain
// text and HTML.
void TestStudy::copyWithReference()
{
    MainWindow window;
    showAndWait(window);
    openText(window, "901");
    ReadingPane *pane = window.readerPage()->pane();
    select(pane, FirstWords);
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), FirstWords + QStringLiteral(u"\n— کتاب یک › فصل › اول"));
    QCOMPARE(copied->html(), QStringLiteral(u"<p dir=\"rtl\">%1<br>— کتاب یک › فصل › اول</p>").arg(FirstWords));
    // A text directly in its book; markup in the words stays text.
    QCOMPARE(NoteActions::referencedText(QStringLiteral("a\nb"), QStringLiteral(u"کتاب دو › آخر")),
             QStringLiteral(u"a\nb\n— کتاب دو › آخر"));
    QCOMPARE(NoteActions::referencedHtml(QStringLiteral("<b>&"), QStringLiteral("x")),
             QStringLiteral(u"<p dir=\"rtl\">&lt;b&gt;&amp;<br>— x</p>"));
    openText(window, "911");
    select(pane, QStringLiteral(u"متن آخر"));
    window.findChild<QAction *>("copyWithReferenceAct")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(u"متن آخر\n— کتاب دو › آخر"));
}

// Everything written out and read into another working directory: the
// same notes and bookmarks, nothing twice on a second reading.
void TestStudy::exportAndImport()
{
    const QString json = dir->filePath("out/backup.json");
    QDir().mkpath(dir->filePath("out"));
    {
        MainWindow window;
        showAndWait(window);
        openText(window, "901");
        select(window.readerPage()->pane(), FirstWords);
        QVERIFY(window.noteActions()->highlight(window.readingMarks(), StudyNote::Colour::Pink));
        QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
        openText(window, "911");
        select(window.readerPage()->pane(), QStringLiteral(u"آخر"));
        QVERIFY(window.noteActions()->highlight(window.readingMarks(), StudyNote::Colour::Yellow));
        QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
        for (const QString &name : {QString("out/notes.md"), QString("out/notes.html"), QString("out/backup.json")})
            QVERIFY(window.noteActions()->exportTo(dir->filePath(name)));
        QVERIFY(readFile(dir->filePath("out/notes.md")).contains(FirstWords.toUtf8()));
        QVERIFY(readFile(dir->filePath("out/notes.html")).contains("<mark class=\"pink\">"));
        {
            ModalAnswerer script;
            script.press(QMessageBox::Ok);
            QVERIFY(!window.noteActions()->exportTo(dir->filePath("out/notes.txt")));
        }
        QVERIFY(!QFileInfo::exists(dir->filePath("out/notes.txt")));
        window.close();
    }
    const NotesExchange::Read written = NotesExchange::readJson(readFile(json));
    QCOMPARE(written.collection.notes.size(), 2);
    QCOMPARE(written.collection.bookmarks.size(), 2);

    WorkingDir other;
    writeLibrary(other.filePath("db"));
    MainWindow window;
    showAndWait(window);
    for (int round = 0; round < 2; ++round) {
        ModalAnswerer script;
        script.press(QMessageBox::Ok, QStringLiteral(u"ورود یادداشت‌ها"));
        QVERIFY(window.noteActions()->importFrom(json));
        QCOMPARE(window.notesStore()->all().size(), 2);
        QCOMPARE(window.bookmarkList()->bookmarks().size(), 2);
    }
    QCOMPARE(window.notesPage()->list()->count(), 2);
    // The bookmark opens at its words, the highlight is painted.
    const Bookmark mark = window.bookmarkList()->bookmarks().last();
    QCOMPARE(mark.id, QString("901"));
    QVERIFY(!mark.place.isEmpty());
    openText(window, "901");
    QTRY_COMPARE(highlightMarks(window.readerPage()->pane()).size(), 1);
    // A file that is not ours is refused with a message, nothing added.
    writeFile(other.filePath("bad.json"), "{\"type\": \"Annotation\"");
    ModalAnswerer script;
    script.pressStarting(QMessageBox::Ok, QStringLiteral(u"ورود یادداشت‌ها"),
                         QStringLiteral(u"یادداشت‌های"));
    QVERIFY(!window.noteActions()->importFrom(other.filePath("bad.json")));
    QCOMPARE(window.notesStore()->all().size(), 2);
}

// Back and forward step through the texts opened, in order; at either end
// the step is disabled and does nothing; a new text cuts the way forward.
void TestStudy::historyOrderAndEnds()
{
    MainWindow window;
    showAndWait(window);
    ReadingHistory *history = window.history();
    QAction *back = window.findChild<QAction *>("backAct");
    QAction *forward = window.findChild<QAction *>("forwardAct");
    QVERIFY(back && forward);
    QCOMPARE(back->shortcut(), QKeySequence(QKeySequence::Back));
    QCOMPARE(forward->shortcut(), QKeySequence(QKeySequence::Forward));
    QVERIFY(!back->isEnabled() && !forward->isEnabled());
    openText(window, "901");
    openText(window, "903");
    openText(window, "903");
    openText(window, "911");
    QCOMPARE(history->entries().size(), 3);
    const auto shown = [&window] { return window.readerPage()->shownTextId(); };
    QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(shown(), QString("903"));
    back->trigger();
    QCOMPARE(shown(), QString("901"));
    QVERIFY(!back->isEnabled());
    back->trigger();
    QCOMPARE(shown(), QString("901"));
    QCOMPARE(history->currentIndex(), 0);
    QTest::keyClick(&window, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(shown(), QString("903"));
    // The mouse's thumb buttons, over the text.
    QTest::mouseClick(window.readerPage()->pane()->viewport(), Qt::ForwardButton);
    QCOMPARE(shown(), QString("911"));
    QVERIFY(!forward->isEnabled());
    forward->trigger();
    QCOMPARE(shown(), QString("911"));
    QTest::mouseClick(window.readerPage()->pane()->viewport(), Qt::BackButton);
    QCOMPARE(shown(), QString("903"));
    // A text opened from here: the way forward is gone. The next step
    // (Ctrl+PageDown) and a bookmark go on it too.
    window.readerPage()->navigation();
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(shown(), QString("901"));
    QVERIFY(!forward->isEnabled());
    QCOMPARE(history->entries().size(), 3);
    QCOMPARE(history->entries().at(2).textId, QString("901"));
    back->trigger();
    QCOMPARE(shown(), QString("903"));
    // The whole way is bounded.
    for (int k = 0; k < ReadingHistory::MaxEntries + 10; ++k)
        openText(window, k % 2 ? "901" : "911");
    QCOMPARE(history->entries().size(), ReadingHistory::MaxEntries);
}

// Each step returns to a text at the place it was left, and to a search
// hit in the search tab.
void TestStudy::historyKeepsPlaceAndHits()
{
    MainWindow window;
    showAndWait(window);
    openText(window, "901");
    ReadingPane *pane = window.readerPage()->pane();
    QTRY_VERIFY(pane->verticalScrollBar()->maximum() > 1000);
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum() / 2);
    const QString leftAt = ReadingPlace::firstVisible(pane).quote;
    openText(window, "903");
    auto *query = window.searchPage()->findChild<QLineEdit *>("lineEdit");
    query->setText(QStringLiteral(u"بردباری"));
    window.searchPage()->on_pushButton_clicked();
    auto *hits = window.searchPage()->findChild<QTableView *>("tableView");
    QTRY_VERIFY(hits->model()->rowCount() >= 2);
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    tabs->setCurrentIndex(2);
    window.searchPage()->on_tableView_clicked(hits->model()->index(1, 1));
    const QString hitId = window.searchPage()->openHit().id;
    QVERIFY(!hitId.isEmpty());
    openText(window, "911");
    QCOMPARE(tabs->currentIndex(), 1);

    window.history()->back();
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(window.searchPage()->openHit().id, hitId);
    window.history()->back();
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window.readerPage()->shownTextId(), QString("903"));
    window.history()->back();
    QCOMPARE(window.readerPage()->shownTextId(), QString("901"));
    QTRY_COMPARE(ReadingPlace::firstVisible(pane).quote, leftAt);
}

// In a right-to-left window back points right and forward left.
void TestStudy::historyArrowsPointTheWayOfTheWindow()
{
    MainWindow window;
    showAndWait(window);
    QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
    auto *bar = window.findChild<QToolBar *>("mainToolBar");
    const auto inkOnRight = [](const QIcon &icon) {
        const QImage image = icon.pixmap(32, 32).toImage();
        // The head is the heavier end of the arrow.
        int left = 0;
        int right = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 128)
                    (x < image.width() / 2 ? left : right) += 1;
            }
        }
        return right > left;
    };
    QAction *back = window.findChild<QAction *>("backAct");
    QAction *forward = window.findChild<QAction *>("forwardAct");
    QVERIFY(inkOnRight(back->icon()));
    QVERIFY(!inkOnRight(forward->icon()));
    // Both on the tool bar, back first: on its right.
    QWidget *backButton = bar->widgetForAction(back);
    QWidget *forwardButton = bar->widgetForAction(forward);
    QVERIFY(backButton && forwardButton);
    QVERIFY(backButton->x() > forwardButton->x());
    QVERIFY(!back->toolTip().isEmpty());
}

// A bookmark and the reader's place come back at the same words, in a
// narrower window and a larger text.
void TestStudy::placeKeptAtAnyWidth()
{
    QString words;
    {
        MainWindow window;
        showAndWait(window);
        openText(window, "901");
        ReadingPane *pane = window.readerPage()->pane();
        QTRY_VERIFY(pane->verticalScrollBar()->maximum() > 1000);
        QTextCursor at(pane->document());
        at.setPosition(int(pane->toPlainText().indexOf(QStringLiteral(u"بند 30:"))));
        pane->verticalScrollBar()->setValue(pane->cursorRect(at).top() + pane->verticalScrollBar()->value());
        words = ReadingPlace::firstVisible(pane).quote;
        QVERIFY2(words.startsWith(QStringLiteral(u"بند 30:")), qPrintable(words));
        QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(window.bookmarkList()->bookmarks().first().place.quote, words);
        window.close();
    }
    ReaderState state = ReaderState::load(WorkingFiles::ReaderState);
    QCOMPARE(state.place.quote, words);
    QVERIFY(!readFile(WorkingFiles::ReaderState).contains("scroll="));
    // Larger letters, and the window narrower.
    state.readingZoom += 4;
    state.geometry.clear();
    QVERIFY(state.save(WorkingFiles::ReaderState));
    MainWindow window;
    window.showNormal();
    window.resize(900, 700);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    ReadingPane *pane = window.readerPage()->pane();
    QCOMPARE(pane->pixelSize(), ReadingPane::DefaultPixelSize + 4);
    QTRY_COMPARE(ReadingPlace::firstVisible(pane).quote.left(8), words.left(8));
    pane->verticalScrollBar()->setValue(0);
    window.bookmarkList()->setCurrentRow(0);
    emit window.bookmarkList()->itemActivated(window.bookmarkList()->item(0));
    QTRY_COMPARE(ReadingPlace::firstVisible(pane).quote.left(8), words.left(8));
}

// A state file of an earlier version keeps pixels: it still opens there.
void TestStudy::oldPixelPlaceStillOpens()
{
    writeFile(WorkingFiles::ReaderState,
              "[reading]\ntext=901\nscroll=700\n[window]\ntab=1\n"
              "[bookmarks]\nsize=1\n1\\id=901\n1\\title=old\n1\\scroll=900\n");
    MainWindow window;
    showAndWait(window);
    ReadingPane *pane = window.readerPage()->pane();
    QTRY_COMPARE(pane->verticalScrollBar()->value(), 700);
    QCOMPARE(window.bookmarkList()->bookmarks().first().scroll, 900);
    openText(window, "911");
    emit window.bookmarkList()->itemActivated(window.bookmarkList()->item(0));
    QTRY_COMPARE(pane->verticalScrollBar()->value(), 900);
    window.close();
    // Written back as words.
    const ReaderState state = ReaderState::load(WorkingFiles::ReaderState);
    QVERIFY(!state.place.isEmpty());
    QCOMPARE(state.scroll, 0);
}

// The last 30 searches, newest first, each once, in the state file; the
// drop-down offers them and clears them; the box keeps its name.
void TestStudy::searchHistory()
{
    {
        MainWindow window;
        showAndWait(window);
        auto *query = window.findChild<QLineEdit *>("lineEdit");
        QVERIFY(query);
        SearchHistory *history = window.searchPage()->history();
        QVERIFY(query->completer());
        for (const QString &word : {QStringLiteral(u"کلید"), QStringLiteral(u"بند"), QStringLiteral(u"کلید")}) {
            query->setText(word);
            QTest::keyClick(query, Qt::Key_Return);
        }
        QCOMPARE(history->entries(), (QStringList{QStringLiteral(u"کلید"), QStringLiteral(u"بند")}));
        for (int k = 0; k < 40; ++k) {
            query->setText(QStringLiteral(u"واژه %1").arg(k));
            window.searchPage()->on_pushButton_clicked();
        }
        QCOMPARE(history->entries().size(), SearchHistory::MaxEntries);
        QCOMPARE(history->entries().first(), QStringLiteral(u"واژه 39"));
        QCOMPARE(history->entries().last(), QStringLiteral(u"واژه 10"));
        // The drop-down: the searches, then the clearing.
        QMenu *menu = history->menu();
        QCOMPARE(menu->actions().size(), SearchHistory::MaxEntries + 2);
        QCOMPARE(menu->actions().last(), history->clearAction());
        QCOMPARE(history->clearAction()->text(), QStringLiteral(u"پاک کردن تاریخچه"));
        // Chosen from it, it is searched again.
        menu->actions().at(3)->trigger();
        QCOMPARE(query->text(), QStringLiteral(u"واژه 36"));
        QCOMPARE(history->entries().first(), QStringLiteral(u"واژه 36"));
        // Kept at once: on disk as soon as the event loop comes round.
        QTRY_COMPARE(ReaderState::load(WorkingFiles::ReaderState).searches, history->entries());
    }
    MainWindow window;
    showAndWait(window);
    SearchHistory *history = window.searchPage()->history();
    QCOMPARE(history->entries().size(), SearchHistory::MaxEntries);
    QCOMPARE(history->entries().first(), QStringLiteral(u"واژه 36"));
    history->clearAction()->trigger();
    QVERIFY(history->entries().isEmpty());
    QTRY_VERIFY(ReaderState::load(WorkingFiles::ReaderState).searches.isEmpty());
    // A hostile state file: bounded and without repeats.
    QByteArray ini = "[searches]\nsize=100000\n";
    for (int k = 1; k <= 50; ++k)
        ini += QByteArray::number(k) + "\\query=" + (k == 2 ? QByteArray(5000, 'x') : QByteArray::number(k % 20))
            + "\n";
    writeFile("hostile.ini", ini);
    QStringList read = ReaderState::load("hostile.ini").searches;
    QVERIFY(read.size() <= ReaderState::MaxSearches);
    QCOMPARE(read.removeDuplicates(), 0);
    for (const QString &query : read)
        QVERIFY(query.size() <= ReaderState::MaxSearchLength);
}

void TestStudy::searchHistoryKeptHoweverTheRunEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("the event loop comes round, the window stays") << "events";
    QTest::newRow("the window closes at once") << "close";
    QTest::newRow("the program quits without closing it") << "quit";
}

// The history is written after Enter's list is drawn, never lost: two
// searches in one turn of the event loop, and the run ends straight away.
void TestStudy::searchHistoryKeptHoweverTheRunEnds()
{
    QFETCH(QString, end);
    const QStringList searched{QStringLiteral(u"بند"), QStringLiteral(u"کلید")};
    {
        MainWindow window;
        showAndWait(window);
        auto *query = window.findChild<QLineEdit *>("lineEdit");
        for (const QString &word : {searched.at(1), searched.at(0)}) {
            query->setText(word);
            QTest::keyClick(query, Qt::Key_Return);
        }
        QCOMPARE(window.searchPage()->history()->entries(), searched);
        // Not yet: the write waits for the list to be painted.
        QVERIFY(ReaderState::load(WorkingFiles::ReaderState).searches != searched);
        if (end == "events") {
            QTRY_COMPARE(ReaderState::load(WorkingFiles::ReaderState).searches, searched);
            QVERIFY(window.isVisible());
        } else if (end == "close") {
            window.close();
        }
    }
    QCOMPARE(ReaderState::load(WorkingFiles::ReaderState).searches, searched);
}

// A damaged notes file at start-up: the reader is told in Persian, the
// file is kept aside whole, and new notes go to a new file.
void TestStudy::damagedNotesFileToldAndKept()
{
    writeFile(WorkingFiles::Notes, QByteArray(3000, '#'));
    ModalAnswerer script;
    script.pressStarting(QMessageBox::Ok, QStringLiteral(u"یادداشت‌ها"),
                         QStringLiteral(u"پرونده یادداشت‌ها"));
    MainWindow window;
    showAndWait(window);
    QTRY_VERIFY(script.done());
    QVERIFY(script.last().text.contains(QStringLiteral(u"کنار گذاشته شد")));
    const QStringList aside = QDir().entryList({"notes.db.damaged-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(aside.first()), QByteArray(3000, '#'));
    openText(window, "903");
    select(window.readerPage()->pane(), QStringLiteral(u"دوم"));
    QVERIFY(window.noteActions()->highlight(window.readingMarks(), StudyNote::Colour::Yellow));
    QCOMPARE(NotesStore().open(WorkingFiles::Notes).how, NotesStore::Opened::Ready);
}

// The new keys are reached, each by one action of the window.
void TestStudy::keysHaveOneOwner()
{
    MainWindow window;
    showAndWait(window);
    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), QKeySequence(QKeySequence::Back),
                                   QKeySequence(QKeySequence::Forward)};
    for (const QKeySequence &key : keys) {
        int owners = 0;
        for (const QAction *action : window.findChildren<QAction *>()) {
            if (action->shortcuts().contains(key))
                ++owners;
        }
        QVERIFY2(owners == 1, qPrintable(key.toString()));
    }
}

QTEST_MAIN(TestStudy)
#include "TestStudy.moc"
