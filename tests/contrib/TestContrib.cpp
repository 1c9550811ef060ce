#include "app/MainWindow.h"
#include "contrib/AddPic.h"
#include "contrib/BookTextEdit.h"
#include "contrib/FormText.h"
#include "contrib/addItem.h"
#include "online/UpdatePage.h"
#include "online/WeblogPage.h"
#include "resources/AppFonts.h"
#include "search/DBSearch.h"
#include "store/BookStore.h"
#include "store/BookText.h"
#include "store/DBConnection.h"
#include "store/TableCodes.h"
#include "store/UserEntryRecord.h"
#include "support/ModalAnswerer.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "support/UrlCatcher.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"
#include "tree/MyBooksWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QXmlStreamReader>

#include <sqlite3.h>

#include <functional>

namespace {

// The separator is "<", two question marks and ">". The backslash keeps the last three characters
// from being read as a trigraph, which older C++ standards turn into a closing brace.
const QString sep = QStringLiteral("<?\?>");
// The success box is compared with these literally, spelling included, so a change of the wording
// in the program has to be made here too.
const QString successTitle = QStringLiteral("ایجاد مطلب یا کتاب");
const QString successText = QStringLiteral(
    "کتاب یا مطلب شما ایجاد شد می توانید آنرا در سرشاخه (کتابهای ساخته شده توسط کابر)ببینید.");

// The contribution forms, answered the way a user fills them in.
std::function<void(addItem *)> submitBook(const QString &text, QString *textFound = nullptr,
                                          const std::function<void()> &before = {})
{
    // The handler runs later, during the click, so it copies its parameters. Of `textFound` only
    // the pointer is copied: the string it points to must live until the form has been answered.
    return [=](addItem *form) {
        // Read before anything is changed, so it holds the text the form opened with.
        // failedStoreKeepsText() uses it to see that a reopened form still has the pasted book.
        if (textFound)
            *textFound = form->plainTextEdit->toPlainText();
        if (before)
            before();
        // A null string means "leave the form as it is", which lets a test submit again the text
        // the form kept. An empty but non-null string would clear the box.
        if (!text.isNull())
            form->plainTextEdit->setPlainText(text);
        form->pushButton->click();
    };
}

// Answers an entry form with cancel, after noting its three fields joined by "|", so that a caller
// can compare them in one go with what was typed before.
std::function<void(AddPic *)> cancelEntry(QString *textFound)
{
    return [=](AddPic *form) {
        *textFound = QStringList{form->lineEdit->text(), form->lineEdit_2->text(), form->lineEdit_3->text()}.join(
            QLatin1Char('|'));
        form->pushButton_2->click();
    };
}

// Fills the fields from top to bottom. Their meaning depends on the form: title, file name and
// address for a picture; name, description and address for a weblog.
std::function<void(AddPic *)> submitEntry(const QString &first, const QString &second, const QString &third)
{
    return [=](AddPic *form) {
        form->lineEdit->setText(first);
        form->lineEdit_2->setText(second);
        form->lineEdit_3->setText(third);
        form->pushButton->click();
    };
}

// DBConnection::select() returns its result by column: the outer list holds the columns, each
// inner list one value per row. This gives the first column, or an empty list when the query
// returned nothing.
QStringList column(DBConnection *db, const QString &sql)
{
    const QList<QStringList> result = db->select(sql);
    return result.isEmpty() ? QStringList() : result.first();
}

// The user's books are the children of node 12. typeof(ordering) is fetched beside the value
// because both a number and a numeric text would read back as the same string. Books with equal
// ordering come in the order they were inserted.
QList<QStringList> userBookRows(DBConnection *db)
{
    return db->select(QStringLiteral("SELECT id,Name,Type,typeof(ordering),ordering,rating,BookId,Date"
                                     " FROM table1 WHERE Parent_ID = 12 ORDER BY ordering, rowid;"));
}

QModelIndex userBooksNode(MainWindow &window)
{
    return window.treeModel()->userBooksRow();
}

using Sections = QList<QPair<QString, QString>>;

// The texts that give a book a name and are stored; `unnamed` adds those
// without a name, which the form refuses.
void addBookCases(bool unnamed)
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Sections>("sections");

    QTest::newRow("no mark") << QString::fromUtf8("  کتاب بی بخش \n") << QString::fromUtf8("کتاب بی بخش") << Sections{};
    if (unnamed) {
        QTest::newRow("empty text") << QString() << QString() << Sections{};
        QTest::newRow("marks only") << QStringLiteral("\n  <s>t\nx") << QString() << Sections{{"t", "x"}};
    }
    QTest::newRow("multi-line name") << QStringLiteral("first line\nsecond line\n<s>title\ntext")
                                     << QStringLiteral("first line\nsecond line") << Sections{{"title", "text"}};
    QTest::newRow("leading blanks") << QStringLiteral("\n\n   name  \n<s>\n \n   title  \n\n  body\n more  \n")
                                    << QStringLiteral("name") << Sections{{"title", "body\n more"}};
    QTest::newRow("title without text") << QStringLiteral("n\n<s>alone\n<s>also\n   \n") << QStringLiteral("n")
                                        << Sections{{"alone", ""}, {"also", ""}};
    QTest::newRow("two marks in a row") << QStringLiteral("n\n<s><s>title\ntext") << QStringLiteral("n")
                                        << Sections{{"title", "text"}};
    QTest::newRow("marks separated by blanks")
        << QStringLiteral("n\n<s>  <s>title\ntext") << QStringLiteral("n") << Sections{{"", ""}, {"title", "text"}};
    QTest::newRow("mark at the end") << QStringLiteral("n\n<s>t\nx\n<s>") << QStringLiteral("n")
                                     << Sections{{"t", "x"}};
    QTest::newRow("mark is case-sensitive")
        << QStringLiteral("n\n<S>t\nx") << QStringLiteral("n\n<S>t\nx") << Sections{};
    QTest::newRow("three sections") << QString::fromUtf8(
        "نام کتاب\n<s>عنوان 1\nمتن1\n<s>عنوان 2\nمتن2\nسطر دوم\n<s>عنوان 3\nمتن3")
                                    << QString::fromUtf8("نام کتاب")
                                    << Sections{{QString::fromUtf8("عنوان 1"), QString::fromUtf8("متن1")},
                                                {QString::fromUtf8("عنوان 2"), QString::fromUtf8("متن2\nسطر دوم")},
                                                {QString::fromUtf8("عنوان 3"), QString::fromUtf8("متن3")}};
    QTest::newRow("apostrophes and quotes")
        << QStringLiteral("Ali's \"book\"\n<s>it's '' \"x\"\nl'a; DROP TABLE table1; --\n`b`")
        << QStringLiteral("Ali's \"book\"") << Sections{{"it's '' \"x\"", "l'a; DROP TABLE table1; --\n`b`"}};
}

// Looks for a group by the caption in its first column and returns null when there is none, so
// callers check the result before using it.
QTreeWidgetItem *topLevel(QTreeWidget *list, const QString &caption)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == caption)
            return list->topLevelItem(i);
    }
    return nullptr;
}

} // namespace

class TestContrib : public QObject
{
    Q_OBJECT

private slots:
    void searchFollowsMyBooks();
    void userEntryDeleted_data();
    void userEntryDeleted();
    void parse_data();
    void parse();
    void storeBook_data();
    void storeBook();
    void bookShownInTree();
    void newBookInOpenNode();
    void formFonts();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void failedStoreKeepsText_data();
    void failedStoreKeepsText();
    void unnamedBookRefused_data();
    void unnamedBookRefused();
    void booksInARow();
    void idRunAvoidsUsedNumbers_data();
    void idRunAvoidsUsedNumbers();
    void addItemForm();
    void addPicForm();
    void records_data();
    void records();
    void itemElementIsWellFormed_data();
    void itemElementIsWellFormed();
    void separatorInsideText();
    void entryStored_data();
    void entryStored();
    void entriesReadBack();
    void entryCancelled_data();
    void entryCancelled();
    void unsafePictureName_data();
    void unsafePictureName();
    void formRefusesEntry_data();
    void formRefusesEntry();
    void failedEntryKeepsTexts_data();
    void failedEntryKeepsTexts();
    void weblogListedAndOpened();
    void unstorableCharacters_data();
    void unstorableCharacters();
    void cutFieldIsTold();
    void longLineIsHeld_data();
    void longLineIsHeld();
    void longLineBookStored();
    void pictureListedAndDownloaded();
};

void TestContrib::parse_data()
{
    addBookCases(true);
}

void TestContrib::parse()
{
    QFETCH(QString, input);
    QFETCH(QString, name);
    QFETCH(Sections, sections);
    const BookText book = BookText::parse(input);
    QCOMPARE(book.name, name);
    // The sections are copied into plain pairs so that they can be compared in a single step with
    // the list from the data table.
    Sections found;
    for (const BookSection &section : book.sections)
        found.append({section.title, section.text});
    QCOMPARE(found, sections);
}

void TestContrib::storeBook_data()
{
    addBookCases(false);
}

// The whole flow through the form: the rows as stored, the success box.
void TestContrib::storeBook()
{
    QFETCH(QString, input);
    QFETCH(QString, name);
    QFETCH(Sections, sections);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    const int textRowsBefore = window.connection()->selectValue("SELECT count(*) FROM table1Value;").toInt();

    ModalAnswerer script;
    script.handle<addItem>(submitBook(input)).press(QMessageBox::Ok, successTitle, successText);
    addButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.last().title, successTitle);
    QCOMPARE(script.last().text, successText);

    const QList<QStringList> books = userBookRows(window.connection());
    // A read that failed gives no columns at all: fail, do not crash.
    QCOMPARE(books.size(), 8);
    QCOMPARE(books.first().size(), 1);
    const QString bookId = books.at(0).first();
    QVERIFY2(QRegularExpression("^(1[0-2]|[1-9])(0[1-9]|[12][0-9]|3[01])[0-5][0-9][0-5][0-9][1-9][0-9]$")
                 .match(bookId)
                 .hasMatch(),
             qPrintable(bookId));
    QCOMPARE(books.at(1).first(), name);
    QCOMPARE(books.at(2).first(), QStringLiteral("0"));
    QCOMPARE(books.at(3).first(), QStringLiteral("integer"));
    QCOMPARE(books.at(4).first(), QStringLiteral("1"));
    QCOMPARE(books.at(5).first(), QString());
    QCOMPARE(books.at(6).first(), QString());
    const QDateTime stamp = QDateTime::fromString(books.at(7).first(), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(stamp.isValid());

    const QList<QStringList> rows = window.connection()->select(
        "SELECT t.id, t.Name, t.Type, t.ordering, t.BookId, v.id, v.Text, v.BookId, typeof(v.Page)"
        " FROM table1 t JOIN table1Value v ON v.idText = t.id WHERE t.Parent_ID = "
        + DBConnection::quote(bookId) + " ORDER BY t.ordering;");
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows.first().size(), sections.size());
    const qint64 first = bookId.toLongLong();
    for (int k = 0; k < sections.size(); ++k) {
        const QString id = QString::number(first + k + 1);
        QCOMPARE(rows.at(0).at(k), id);
        QCOMPARE(rows.at(1).at(k), sections.at(k).first);
        QCOMPARE(rows.at(2).at(k), QStringLiteral("1"));
        QCOMPARE(rows.at(3).at(k), QString::number(k + 1));
        QCOMPARE(rows.at(4).at(k), bookId);
        QCOMPARE(rows.at(5).at(k), id);
        QCOMPARE(rows.at(6).at(k), sections.at(k).second);
        QCOMPARE(rows.at(7).at(k), bookId);
        QCOMPARE(rows.at(8).at(k), QStringLiteral("null"));
    }
    QCOMPARE(window.connection()->selectValue("SELECT count(*) FROM table1Value;").toInt(),
             textRowsBefore + sections.size());
    QCOMPARE(window.connection()
                 ->selectValue("SELECT count(*) FROM table1 WHERE BookId = " + DBConnection::quote(bookId) + ";")
                 .toInt(),
             sections.size());
    QCOMPARE(window.connection()->selectValue("SELECT count(*) FROM sqlite_master WHERE type='table';"),
             QStringLiteral("2"));
}

// The new book is the last child of the user-books node, shown with its
// sections exactly as a reload shows it; a click shows a section's text.
void TestContrib::bookShownInTree()
{
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    QTextBrowser *readingPane = window.findChild<QTextBrowser *>("textBrowser");
    QVERIFY(readingPane);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    QVERIFY(tabs);
    ModalAnswerer script;
    script.handle<addItem>(submitBook("first\n<s>a\nA"))
        .press(QMessageBox::Ok, successTitle, successText)
        .handle<addItem>(submitBook("second\n<s>b1\nB1 text\n<s>b2\nB2 text"))
        .press(QMessageBox::Ok, successTitle, successText);
    addButton->click();
    addButton->click();
    QVERIFY(script.done());

    const DBModel *model = window.treeModel();
    QModelIndex node = userBooksNode(window);
    QCOMPARE(model->rowCount(node), 2);
    QCOMPARE(model->index(1, 0, node).data().toString(), QStringLiteral("second"));
    QCOMPARE(model->index(1, 0, node).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             window.treeModel()->folderIcon.cacheKey());
    const QStringList expected{QStringLiteral("second"),
                               column(window.connection(), "SELECT id FROM table1 WHERE Name='second';").value(0),
                               "12",
                               "1",
                               "0",
                               ""};
    QStringList cells;
    for (int c = 0; c < 6; ++c)
        cells.append(model->index(1, c, node).data().toString());
    QCOMPARE(cells, expected);
    QCOMPARE(model->rowCount(model->index(1, 0, node)), 2);
    // Exactly what a reload shows: cells, pictures and flags of every row.
    const auto shown = [model](const QModelIndex &below) {
        QStringList rows;
        QList<QModelIndex> pending{below};
        while (!pending.isEmpty()) {
            const QModelIndex level = pending.takeFirst();
            for (int row = 0; row < model->rowCount(level); ++row) {
                const QModelIndex name = model->index(row, 0, level);
                QStringList line;
                for (int c = 0; c < 6; ++c)
                    line.append(name.siblingAtColumn(c).data().toString());
                line.append(QString::number(name.data(Qt::DecorationRole).value<QIcon>().cacheKey()));
                line.append(QString::number(int(model->flags(name))));
                rows.append(line.join('|'));
                pending.append(name);
            }
        }
        return rows;
    };
    const QStringList beforeReload = shown(node);
    window.treeModel()->reload();
    node = userBooksNode(window);
    QCOMPARE(shown(node), beforeReload);

    window.treeView()->expand(node);
    const QModelIndex book = model->index(1, 0, node);
    QCOMPARE(model->rowCount(book), 2);
    QCOMPARE(model->index(0, 0, book).data().toString(), QStringLiteral("b1"));
    QCOMPARE(model->index(1, 0, book).data().toString(), QStringLiteral("b2"));

    window.treeView()->setCurrentIndex(model->index(1, 0, book));
    window.treeEvent();
    QCOMPARE(readingPane->toPlainText(), QStringLiteral("B2 text"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("b2"));
}

// A book added while the user-books node is open can still be opened.
void TestContrib::newBookInOpenNode()
{
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    const DBModel *model = window.treeModel();
    const QPersistentModelIndex node = userBooksNode(window);
    window.treeView()->expand(node);
    ModalAnswerer script;
    script.handle<addItem>(submitBook("open\n<s>one\n1\n<s>two\n2")).press(QMessageBox::Ok, successTitle, successText);
    addButton->click();
    QVERIFY(script.done());
    QCOMPARE(model->rowCount(node), 1);
    QCOMPARE(model->rowCount(model->index(0, 0, node)), 2);
    QCOMPARE(model->index(1, 0, model->index(0, 0, node)).data().toString(), QStringLiteral("two"));
}

void TestContrib::formFonts()
{
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    QStringList wrong;
    int pastePixels = 0;
    QString family;
    ModalAnswerer script;
    script.handle<addItem>([&](addItem *form) {
        for (QWidget *widget : form->findChildren<QWidget *>()) {
            if (widget == form->plainTextEdit)
                continue;
            if (widget->font().pixelSize() != 10 || widget->font().family() != AppFonts::family())
                wrong.append(widget->objectName());
        }
        pastePixels = form->plainTextEdit->font().pixelSize();
        family = form->plainTextEdit->font().family();
        form->pushButton_2->click();
    });
    addButton->click();
    QVERIFY(script.done());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(',')));
    QCOMPARE(pastePixels, 14);
    QCOMPARE(family, AppFonts::family());
}

void TestContrib::cancelStoresNothing_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("cancel button") << false;
    QTest::newRow("window closed") << true;
}

void TestContrib::cancelStoresNothing()
{
    QFETCH(bool, closeWindow);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    const QStringList before = storeContents(*window.connection());
    ModalAnswerer script;
    script.handle<addItem>([closeWindow](addItem *form) {
        form->plainTextEdit->setPlainText("book\n<s>t\nx");
        if (closeWindow)
            form->close();
        else
            form->pushButton_2->click();
    });
    addButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(storeContents(*window.connection()), before);
    QCOMPARE(window.treeModel()->rowCount(userBooksNode(window)), 0);
}

void TestContrib::failedStoreKeepsText_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("locked by another program") << "locked";
    QTest::newRow("read-only connection") << "readonly";
    QTest::newRow("second text refused") << "refused";
}

// Nothing of the book is kept, the user is told, the form comes back with
// the pasted text; once the cause is gone the same text is stored.
void TestContrib::failedStoreKeepsText()
{
    QFETCH(QString, cause);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    DBConnection other(dir.filePath("db"));
    if (cause == "locked") {
        // The connection waits for a lock before it gives up; the test need not wait as long.
        window.connection()->setBusyTimeout(200);
        QCOMPARE(other.exec("BEGIN EXCLUSIVE;", "ok"), QStringLiteral("ok"));
    } else if (cause == "readonly") {
        window.connection()->exec("PRAGMA query_only = ON;", "ok");
    } else {
        QCOMPARE(other.exec("CREATE TRIGGER refuse BEFORE INSERT ON table1Value WHEN NEW.Text = 'second'"
                            " BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                            "ok"),
                 QStringLiteral("ok"));
    }
    const QStringList before = storeContents(other);
    const int errorsBefore = window.connection()->errors.size();

    const QString pasted = QStringLiteral("Kept book\n<s>one\nfirst\n<s>two\nsecond\n<s>three\nthird");
    QString reopenedWith;
    QStringList betweenAttempts;
    bool transactionEnded = false;
    const auto removeCause = [&] {
        betweenAttempts = storeContents(other);
        transactionEnded = sqlite3_get_autocommit(window.connection()->handle);
        if (cause == "locked")
            other.exec("COMMIT;", "ok");
        else if (cause == "readonly")
            window.connection()->exec("PRAGMA query_only = OFF;", "ok");
        else
            other.exec("DROP TRIGGER refuse;", "ok");
    };
    ModalAnswerer script;
    script.handle<addItem>(submitBook(pasted))
        .press(QMessageBox::Ok, QStringLiteral("خطا"))
        .handle<addItem>(submitBook(QString(), &reopenedWith, removeCause))
        .press(QMessageBox::Ok, successTitle, successText);
    addButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 4);
    const SeenModal warning = script.seen().at(1);
    const SeenModal success = script.seen().at(3);

    QCOMPARE(betweenAttempts, before);
    QVERIFY(window.connection()->errors.size() > errorsBefore);
    QCOMPARE(warning.title, QStringLiteral("خطا"));
    QVERIFY(!warning.text.isEmpty());
    QCOMPARE(reopenedWith, pasted);
    QVERIFY(transactionEnded);

    QCOMPARE(success.title, successTitle);
    QCOMPARE(column(window.connection(), "SELECT Name FROM table1 WHERE Parent_ID = 12;"), QStringList{"Kept book"});
    QCOMPARE(column(window.connection(),
                    "SELECT Text FROM table1Value v JOIN table1 t ON t.id = v.idText"
                    " WHERE t.Parent_ID = (SELECT id FROM table1 WHERE Parent_ID = 12) ORDER BY t.ordering;"),
             (QStringList{"first", "second", "third"}));
    QCOMPARE(window.treeModel()->rowCount(userBooksNode(window)), 1);
}

void TestContrib::unnamedBookRefused_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("told");
    const QString nothing = QStringLiteral("متنی برای ثبت نیامده است.");
    const QString noName = QStringLiteral("نام کتاب نیامده است.");
    QTest::newRow("nothing pasted") << QString() << nothing;
    QTest::newRow("blanks only") << QStringLiteral(" \n\t \n") << nothing;
    QTest::newRow("sections without a name") << QStringLiteral("<s>title\ntext") << noName;
    QTest::newRow("blank lines before the first mark") << QString::fromUtf8("\n   \n<s>عنوان\nمتن\n<s>دو\n") << noName;
    QTest::newRow("empty sections only") << QStringLiteral("<s><s>  ") << noName;
}

// A text that makes no named book is told as such, not as stored: nothing
// is written, and the form comes back with the text as it was.
void TestContrib::unnamedBookRefused()
{
    QFETCH(QString, pasted);
    QFETCH(QString, told);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    const QStringList before = storeContents(*window.connection());
    QString reopenedWith;
    ModalAnswerer script;
    script.handle<addItem>(submitBook(pasted)).press(QMessageBox::Ok).handle<addItem>([&reopenedWith](addItem *form) {
        reopenedWith = form->plainTextEdit->toPlainText();
        form->pushButton_2->click();
    });
    addButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 3);
    const SeenModal notice = script.seen().at(1);
    QCOMPARE(notice.title, QStringLiteral("خطا"));
    QVERIFY2(notice.text.startsWith(told), qPrintable(notice.text));
    QVERIFY(notice.text.contains(QStringLiteral("چیزی ثبت نشد")));
    QCOMPARE(reopenedWith, pasted);
    QCOMPARE(storeContents(*window.connection()), before);
    QCOMPARE(window.treeModel()->rowCount(userBooksNode(window)), 0);
}

// Two books within one second: no id of the second meets one of the first,
// and the second comes after the first and after any earlier user book.
void TestContrib::booksInARow()
{
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    window.connection()->exec("INSERT INTO table1 (id,Name,Parent_ID,Type,ordering) VALUES (100,'older',12,0,7);"
                              "INSERT INTO table1 (id,Name,Parent_ID,Type,ordering) VALUES (101,'odd',12,0,'x');",
                              "ok");
    const QString book = QStringLiteral("b\n<s>1\n1\n<s>2\n2\n<s>3\n3");
    ModalAnswerer script;
    script.handle<addItem>(submitBook(book))
        .press(QMessageBox::Ok, successTitle, successText)
        .handle<addItem>(submitBook(book))
        .press(QMessageBox::Ok, successTitle, successText);
    addButton->click();
    addButton->click();
    QVERIFY(script.done());

    const QStringList books = column(window.connection(), "SELECT id FROM table1 WHERE Name = 'b' ORDER BY rowid;");
    QCOMPARE(books.size(), 2);
    QCOMPARE(column(window.connection(), "SELECT ordering FROM table1 WHERE Name = 'b' ORDER BY rowid;"),
             (QStringList{"8", "9"}));
    const QStringList ids = column(window.connection(),
                                   "SELECT id FROM table1 WHERE Name = 'b' OR Parent_ID IN ("
                                       + DBConnection::quote(books.at(0)) + "," + DBConnection::quote(books.at(1))
                                       + ");");
    QCOMPARE(ids.size(), 8);
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 8);
    QCOMPARE(window.connection()->selectValue("SELECT count(DISTINCT idText) FROM table1Value;"),
             window.connection()->selectValue("SELECT count(*) FROM table1Value;"));
}

void TestContrib::idRunAvoidsUsedNumbers_data()
{
    // A number may be in use in four places, and one row here fills each of them. An id still
    // named as a parent or as the owner of a text counts as taken even when no tree row has it.
    QTest::addColumn<QString>("insert");
    QTest::newRow("tree ids") << "INSERT INTO table1 (id) VALUES (%1);";
    QTest::newRow("parent ids") << "INSERT INTO table1 (id, Parent_ID) VALUES (7, %1);";
    QTest::newRow("text ids") << "INSERT INTO table1Value (id) VALUES (%1);";
    QTest::newRow("text item ids") << "INSERT INTO table1Value (idText) VALUES ('%1');";
}

// Every number of the next seconds' stamps but a few is taken: the run found
// is still in the id format and meets no number in use.
void TestContrib::idRunAvoidsUsedNumbers()
{
    QFETCH(QString, insert);
    WorkingDir dir;
    DBConnection db("db");
    db.exec("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC,"
            " ordering NUMERIC, Date DATE, BookId NUMERIC);"
            "CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT, BookId NUMERIC);",
            "ok");
    const QDateTime now = QDateTime::currentDateTime();
    QSet<qint64> used;
    // One transaction for the 175 inserts (7 seconds with 25 numbers each); otherwise SQLite would
    // commit each of them separately.
    db.exec("BEGIN;", "ok");
    // The clock goes on between this loop and the search for a run, so the second before and the
    // next five are filled as well as the present one.
    for (int second = -1; second < 6; ++second) {
        // Builds the first number of a second's block: 5 March, minute 07, second 09 gives
        // 3050709, and times 100 the block 305070900 to 305070999.
        const qint64 stamp = now.addSecs(second).toString("Mddmmss").toLongLong() * 100;
        // Every fourth number of a stamp is taken: a run of five fits nowhere inside it.
        for (qint64 n = stamp; n <= stamp + 99; n += 4) {
            used.insert(n);
            db.exec(insert.arg(n), "ok");
        }
    }
    db.exec("COMMIT;", "ok");

    Utility utility;
    const QString first = utility.newIdRun(&db, "table1", 5);
    // The run's first number must still look like a stamp, so the search has to move on to another
    // second's block and not simply count upwards past the taken numbers.
    QVERIFY(QRegularExpression("^(1[0-2]|[1-9])(0[1-9]|[12][0-9]|3[01])[0-5][0-9][0-5][0-9][1-9][0-9]$")
                .match(first)
                .hasMatch());
    for (qint64 n = first.toLongLong(); n < first.toLongLong() + 5; ++n)
        QVERIFY2(!used.contains(n), qPrintable(QString::number(n)));
    // Only three free numbers lie between two taken ones, so a run of four fits nowhere in the
    // filled blocks either. This is the tightest case: one number less would fit.
    const QString shortRun = utility.newIdRun(&db, "table1", 4);
    const qint64 s = shortRun.toLongLong();
    for (qint64 n = s; n < s + 4; ++n)
        QVERIFY(!used.contains(n));
}

void TestContrib::addItemForm()
{
    // The form is built on its own, without a window or a store. The names, order and texts
    // checked here are what the other tests and the window reach it by.
    addItem form;
    QCOMPARE(form.objectName(), QStringLiteral("addItem"));
    QCOMPARE(form.windowTitle(), QString::fromUtf8("افزودن مطلب"));
    QCOMPARE(form.size(), QSize(615, 506));
    QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
    QVERIFY(!form.windowIcon().availableSizes().isEmpty());
    QCOMPARE(form.verticalLayout->objectName(), QStringLiteral("verticalLayout"));
    QCOMPARE(form.horizontalLayout_2->count(), 0);
    QCOMPARE(form.verticalLayout->itemAt(0)->layout(), form.horizontalLayout_2);
    // Item 0 of the layout is the empty upper row and item 6 the row of buttons, so these five
    // widgets are items 1 to 5.
    const QList<QWidget *> order{form.label, form.textEdit, form.label_5, form.label_2, form.plainTextEdit};
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(form.verticalLayout->itemAt(i + 1)->widget(), order.at(i));
    QCOMPARE(form.verticalLayout->itemAt(6)->layout(), form.horizontalLayout);
    QCOMPARE(form.horizontalLayout->itemAt(0)->widget(), form.pushButton);
    QCOMPARE(form.horizontalLayout->itemAt(1)->widget(), form.pushButton_2);
    QCOMPARE(form.horizontalLayout->itemAt(2)->spacerItem(), form.horizontalSpacer);
    QCOMPARE(form.horizontalSpacer->sizeHint(), QSize(40, 20));
    QVERIFY(form.horizontalSpacer->expandingDirections() & Qt::Horizontal);

    QCOMPARE(form.label->text(), QString::fromUtf8("راهنمایی:"));
    QCOMPARE(form.label_2->text(), QString::fromUtf8("محل قرار دادن متن فرمت زده شده :"));
    QCOMPARE(form.pushButton->text(), QString::fromUtf8("ثبت مطلب"));
    QCOMPARE(form.pushButton_2->text(), QString::fromUtf8("انصراف"));
    QVERIFY(Qt::mightBeRichText(form.label_5->text()));
    QVERIFY(form.label_5->text().contains("dir=\"rtl\""));
    // The label holds markup but no visible text. Reading it through a document removes the tags,
    // and nothing but blanks may remain.
    QTextDocument empty;
    empty.setHtml(form.label_5->text());
    QCOMPARE(empty.toPlainText().trimmed(), QString());

    QVERIFY(form.textEdit->isReadOnly());
    QCOMPARE(form.textEdit->frameShape(), QFrame::NoFrame);
    QCOMPARE(form.textEdit->maximumHeight(), 140);
    // In the help the mark must be escaped: a bare <s> is HTML for struck-out text and would
    // vanish from the instructions.
    QVERIFY(form.textEdit->toHtml().contains("&lt;s&gt;"));
    const QStringList help{
        QString::fromUtf8(
            "متن را طبق فرمت زیر  علامت گذاری نمایید و در باکس زیر کپی نمایید و سپس صبر  نمایید تا کتاب تبدیل شود"),
        QString::fromUtf8("فرمت :"),
        QString::fromUtf8("در اول متن  ،نام کتاب  و بعد با دکمه اینتر نام را در سطر مجزا قرار بدهید . "),
        QString::fromUtf8("سپس قبل از هر عنوان  علامت  <s> گذاشته شود و بعد از عنوان با علامت اینتر فاصل زده شود تا "
                          "عنوان در یک سطر قرار بگیردو متن در سطر بعد از عنوان نوشته شود به الگوی زیر دقت نمایید :"),
        QString::fromUtf8("نام کتاب"),
        QString::fromUtf8("<s>عنوان 1"),
        QString::fromUtf8("متن1"),
        QString::fromUtf8("<s>عنوان 2"),
        QString::fromUtf8("متن2")};
    QCOMPARE(form.textEdit->toPlainText(), help.join('\n'));
    // Each paragraph is checked by itself, because the direction is a property of the block and
    // one wrong paragraph would not show in the plain text.
    for (QTextBlock block = form.textEdit->document()->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().layoutDirection(), Qt::RightToLeft);
        // No size of its own: the help follows the form's interface size.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            QCOMPARE(fragment.fragment().charFormat().fontPointSize(), 0.0);
    }

    form.show();
    // exec() blocks, so the click is queued beforehand and arrives once the dialog's own event
    // loop runs. The box is empty at this point, and an empty book is accepted.
    QTimer::singleShot(0, form.pushButton, &QPushButton::click);
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QTimer::singleShot(0, form.pushButton_2, &QPushButton::click);
    QCOMPARE(form.exec(), int(QDialog::Rejected));
}

void TestContrib::addPicForm()
{
    AddPic form;
    QCOMPARE(form.objectName(), QStringLiteral("AddPic"));
    QCOMPARE(form.size(), QSize(422, 133));
    QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(form.windowTitle(), QString::fromUtf8("افزودن عکس"));
    const QList<QPair<QLabel *, QLineEdit *>> rows{
        {form.label, form.lineEdit}, {form.label_3, form.lineEdit_2}, {form.label_2, form.lineEdit_3}};
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(form.gridLayout->itemAtPosition(r, 0)->widget(), rows.at(r).first);
        QCOMPARE(form.gridLayout->itemAtPosition(r, 1)->widget(), rows.at(r).second);
    }
    QCOMPARE(form.gridLayout->rowCount(), 3);
    QCOMPARE(form.gridLayout->columnCount(), 2);
    QCOMPARE(form.label->text(), QString::fromUtf8("عنوان تصوریر:"));
    QCOMPARE(form.label_3->text(), QString::fromUtf8("نام تصویر(هم نام با عکسهای دیگر نباشد)"));
    QCOMPARE(form.label_2->text(), QString::fromUtf8("آدرس  اینترنتی تصویر"));
    QCOMPARE(form.lineEdit_3->minimumWidth(), 200);
    QCOMPARE(form.pushButton->text(), QString::fromUtf8("افزودن"));
    QCOMPARE(form.pushButton_2->text(), QString::fromUtf8("انصراف"));
    QCOMPARE(form.horizontalLayout->itemAt(0)->widget(), form.pushButton);
    QCOMPARE(form.horizontalLayout->itemAt(1)->widget(), form.pushButton_2);
    QVERIFY(form.horizontalLayout->itemAt(2)->spacerItem()->expandingDirections() & Qt::Horizontal);

    QTimer::singleShot(0, form.pushButton, &QPushButton::click);
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QTimer::singleShot(0, form.pushButton_2, &QPushButton::click);
    QCOMPARE(form.exec(), int(QDialog::Rejected));

    // The weblog slot relabels the form.
    WorkingDir dir;
    MainWindow window;
    QPushButton *addWeblogButton = window.findChild<QPushButton *>("pushButtonAddWeblog");
    QVERIFY(addWeblogButton);
    QStringList texts;
    QList<int> pixels;
    ModalAnswerer script;
    script.handle<AddPic>([&](AddPic *pic) {
        texts = QStringList{pic->windowTitle(), pic->label->text(), pic->label_3->text(), pic->label_2->text()};
        for (QWidget *widget : pic->findChildren<QWidget *>())
            pixels.append(widget->font().family() == AppFonts::family() ? widget->font().pixelSize() : -1);
        pic->pushButton_2->click();
    });
    addWeblogButton->click();
    QVERIFY(script.done());
    QCOMPARE(texts,
             (QStringList{QString::fromUtf8("افزودن وبلاگ"), QString::fromUtf8("نام"), QString::fromUtf8("توضیحات"),
                          QString::fromUtf8("آدرس وبلاگ")}));
    QVERIFY(!pixels.isEmpty());
    QCOMPARE(pixels, QList<int>(pixels.size(), 10));
}

void TestContrib::records_data()
{
    QTest::addColumn<bool>("weblog");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("record");
    // A record is the three typed texts and an Item element, joined by the separator. The two
    // blanks before url and the one at the end belong to the format and are compared as they
    // stand.
    QTest::newRow("weblog") << true << "N"
                            << "D"
                            << "http://a.example/"
                            << "N<?\?>D<?\?>http://a.example/<?\?><Item Name=\"N\" type=\"item\" text=\"D\" "
                               "typep=\"weblog\"  url=\"http://a.example/\" /> ";
    // A picture's element has typep "pic" and, unlike a weblog's, a size attribute with the value
    // 0.
    QTest::newRow("picture") << false << "T"
                             << "p.jpg"
                             << "http://a.example/p.jpg"
                             << "T<?\?>p.jpg<?\?>http://a.example/p.jpg<?\?><Item Name=\"T\" type=\"item\" "
                                "text=\"p.jpg\" typep=\"pic\" size=\"0\" url=\"http://a.example/p.jpg\" /> ";
    QTest::newRow("empty weblog") << true << ""
                                  << ""
                                  << ""
                                  << "<?\?><?\?><?\?><Item Name=\"\" type=\"item\" text=\"\" typep=\"weblog\"  "
                                     "url=\"\" /> ";
    // The first three fields stay as typed, and only the element is escaped. The address "%2 %1"
    // would be altered if the record were put together by chained arg() calls, which would replace
    // placeholders inside typed text.
    QTest::newRow("quote and angle") << true << "Ali's <b>"
                                     << "a \"&\" b"
                                     << "%2 %1"
                                     << "Ali's <b><?\?>a \"&\" b<?\?>%2 %1<?\?><Item Name=\"Ali&apos;s &lt;b&gt;\" "
                                        "type=\"item\" text=\"a &quot;&amp;&quot; b\" typep=\"weblog\"  "
                                        "url=\"%2 %1\" /> ";
}

void TestContrib::records()
{
    QFETCH(bool, weblog);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(QString, record);
    QCOMPARE(weblog ? UserEntryRecord::weblog(first, second, third) : UserEntryRecord::picture(first, second, third),
             record);
}

void TestContrib::itemElementIsWellFormed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("markup") << "<a href=\"x\">&amp;</a> 'q' \"dq\"";
    // Text that already looks like an entity must come back letter for letter, so its ampersand
    // has to be escaped again: "&lt;" is written as "&amp;lt;".
    QTest::newRow("entity look-alike") << "&lt; &#60; &bogus;";
    // An XML parser turns a literal tab or line break inside an attribute into a space. They
    // survive only when written as character references.
    QTest::newRow("tab and line break") << "a\tb\nc\r\nd";
    QTest::newRow("persian") << QString::fromUtf8("وبلاگ «من» > همه");
    QTest::newRow("separator") << "x<?\?>y";
}

// Whatever was typed, the fourth field parses and gives the typed texts back.
void TestContrib::itemElementIsWellFormed()
{
    QFETCH(QString, typed);
    for (const bool weblog : {true, false}) {
        // The digits added to the second and third text tell the fields apart, so a mix-up between
        // them cannot pass unnoticed.
        const QString record = weblog ? UserEntryRecord::weblog(typed, typed + "2", typed + "3")
                                      : UserEntryRecord::picture(typed, typed + "2", typed + "3");
        // The last separator is the one before the element. A separator typed by the user can
        // occur earlier, but inside the element its angle brackets are escaped and it no longer
        // matches.
        const QString item = record.mid(record.lastIndexOf(sep) + sep.size());
        QXmlStreamReader reader(item);
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.name(), QStringLiteral("Item"));
        const QXmlStreamAttributes attributes = reader.attributes();
        QCOMPARE(attributes.value("Name").toString(), typed);
        QCOMPARE(attributes.value("text").toString(), typed + "2");
        QCOMPARE(attributes.value("url").toString(), typed + "3");
        QCOMPARE(attributes.value("type").toString(), QStringLiteral("item"));
        QCOMPARE(attributes.value("typep").toString(), weblog ? QStringLiteral("weblog") : QStringLiteral("pic"));
        // Only pictures have a size; asking for an attribute that is not there gives an empty
        // value.
        QCOMPARE(attributes.value("size").toString(), weblog ? QString() : QStringLiteral("0"));
        reader.readNext();
        QVERIFY(reader.isEndElement());
        // The parser reports errors only as far as it has read, so the rest, including the blank
        // after the element, is read before asking for them.
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }
    // A character XML cannot hold at all is left out of the element only.
    const QString control = QStringLiteral("a") + QChar(1) + QStringLiteral("b");
    const QString record = UserEntryRecord::weblog(control, "d", "u");
    // The first field keeps the control character as typed, while the element below reads "ab":
    // dropping it there is what keeps the element parseable.
    QVERIFY(record.startsWith(control + sep));
    QXmlStreamReader reader(record.mid(record.lastIndexOf(sep) + sep.size()));
    QVERIFY(reader.readNextStartElement());
    QCOMPARE(reader.attributes().value("Name").toString(), QStringLiteral("ab"));
}

// A typed separator adds fields: the lists then read shifted texts.
void TestContrib::separatorInsideText()
{
    // The typed separator splits the name in two, so the record has five fields instead of four. A
    // reader that takes the first three gets "N", "x" and "D", and the address "A" is not among
    // them.
    const QString record = UserEntryRecord::weblog("N<?\?>x", "D", "A");
    const QStringList fields = record.split(sep);
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields.mid(0, 4), (QStringList{"N", "x", "D", "A"}));
    QVERIFY(fields.at(4).startsWith("<Item Name=\"N&lt;??&gt;x\""));
    const UserEntryRecord::Entry read = UserEntryRecord::entry(record);
    QCOMPARE((QStringList{read.name, read.text, read.address}), (QStringList{"N", "x", "D"}));
}

void TestContrib::entryStored_data()
{
    QTest::addColumn<bool>("weblog");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::newRow("weblog") << true << QString::fromUtf8("وبلاگ من") << "D"
                            << "http://127.0.0.1/w";
    QTest::newRow("picture") << false << "T"
                             << "p.jpg"
                             << "http://127.0.0.1/p.jpg";
    QTest::newRow("quotes") << true << "it's"
                            << "''"
                            << "http://127.0.0.1/a'b\"c<d";
    QTest::newRow("empty weblog") << true << ""
                                  << ""
                                  << "http://127.0.0.1/";
    // The picture's address is just "x" and is accepted. The address of a picture is not checked
    // as a web address, while that of a weblog is, which is why the weblog rows have full ones.
    QTest::newRow("picture in a folder") << false << "T"
                                         << "sub/p.png"
                                         << "x";
}

// The record goes into the store exactly as composed, under its code,
// with nothing else set.
void TestContrib::entryStored()
{
    QFETCH(bool, weblog);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, third);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addPicButton = window.findChild<QPushButton *>("pushButtonAddPic");
    QVERIFY(addPicButton);
    QPushButton *addWeblogButton = window.findChild<QPushButton *>("pushButtonAddWeblog");
    QVERIFY(addWeblogButton);
    const QStringList before = storeContents(*window.connection());
    ModalAnswerer script;
    script.handle<AddPic>(submitEntry(first, second, third));
    (weblog ? addWeblogButton : addPicButton)->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 1);

    const QList<QStringList> rows = window.connection()->select(
        "SELECT Text, BookId, typeof(id), typeof(idText), typeof(Page) FROM table1Value"
        " WHERE BookId IN (123, 124);");
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.first().size(), 1);
    QCOMPARE(rows.at(0).first(),
             weblog ? UserEntryRecord::weblog(first, second, third) : UserEntryRecord::picture(first, second, third));
    QCOMPARE(rows.at(0).first().split(sep).mid(0, 3), (QStringList{first, second, third}));
    QCOMPARE(rows.at(1).first(), weblog ? QStringLiteral("124") : QStringLiteral("123"));
    QCOMPARE(rows.at(2).first(), QStringLiteral("null"));
    QCOMPARE(rows.at(3).first(), QStringLiteral("null"));
    QCOMPARE(rows.at(4).first(), QStringLiteral("null"));
    QCOMPARE(storeContents(*window.connection()).size(), before.size() + 1);
}

// Records come back under their own code only, in stored order, with their
// texts as typed; a record cut short reads empty texts where fields are missing.
void TestContrib::entriesReadBack()
{
    // Reduces the entries to their three texts, since an entry also has a rowid that the expected
    // lists cannot know in advance.
    const auto texts = [](const QList<UserEntryRecord::Entry> &entries) {
        QList<QStringList> all;
        for (const UserEntryRecord::Entry &entry : entries)
            all.append({entry.name, entry.text, entry.address});
        return all;
    };
    WorkingDir dir;
    DBConnection db("db");
    // The table does not exist yet at this point; reading then gives an empty list.
    QVERIFY(UserEntryRecord::read(&db, TableCodes::UserWeblogEntry).isEmpty());
    QCOMPARE(
        db.exec("CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT, BookId NUMERIC);", "ok"),
        QStringLiteral("ok"));
    const QString persian = QString::fromUtf8("وبلاگ «من»");
    QVERIFY(UserEntryRecord::store(&db, UserEntryRecord::weblog("it's", "a'b\"c", "http://127.0.0.1/w"),
                                   TableCodes::UserWeblogEntry));
    QVERIFY(UserEntryRecord::store(&db, UserEntryRecord::picture("T", "sub/p.jpg", "http://127.0.0.1/p.jpg"),
                                   TableCodes::UserPictureEntry));
    QVERIFY(UserEntryRecord::store(&db, UserEntryRecord::weblog(persian, "", ""), TableCodes::UserWeblogEntry));
    // No separator at all: the whole record is the name, and the two missing fields read as empty
    // texts.
    QVERIFY(UserEntryRecord::store(&db, "only a name", TableCodes::UserWeblogEntry));
    // The code 1240 begins with 124, so a comparison by prefix would put this record into the
    // weblog list.
    QVERIFY(UserEntryRecord::store(&db, UserEntryRecord::weblog("other", "code", "x"), "1240"));

    QCOMPARE(
        texts(UserEntryRecord::read(&db, TableCodes::UserWeblogEntry)),
        (QList<QStringList>{{"it's", "a'b\"c", "http://127.0.0.1/w"}, {persian, "", ""}, {"only a name", "", ""}}));
    QCOMPARE(texts(UserEntryRecord::read(&db, TableCodes::UserPictureEntry)),
             (QList<QStringList>{{"T", "sub/p.jpg", "http://127.0.0.1/p.jpg"}}));
    // Both codes in one pass: each list as its own read gives it, in the
    // order the codes are asked for.
    const QStringList codes{TableCodes::UserPictureEntry, TableCodes::UserWeblogEntry, "999"};
    // The result has one list per code at the same position, even for "999", which has no records.
    // Callers can therefore match lists to codes by index.
    const QList<QList<UserEntryRecord::Entry>> all = UserEntryRecord::read(&db, codes);
    QCOMPARE(all.size(), codes.size());
    for (int code = 0; code < codes.size(); ++code)
        QCOMPARE(texts(all.at(code)), texts(UserEntryRecord::read(&db, codes.at(code))));
    QVERIFY(all.at(2).isEmpty());
}

void TestContrib::entryCancelled_data()
{
    QTest::addColumn<bool>("weblog");
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("weblog, cancel") << true << false;
    QTest::newRow("weblog, closed") << true << true;
    QTest::newRow("picture, cancel") << false << false;
    QTest::newRow("picture, closed") << false << true;
}

void TestContrib::entryCancelled()
{
    QFETCH(bool, weblog);
    QFETCH(bool, closeWindow);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addPicButton = window.findChild<QPushButton *>("pushButtonAddPic");
    QVERIFY(addPicButton);
    QPushButton *addWeblogButton = window.findChild<QPushButton *>("pushButtonAddWeblog");
    QVERIFY(addWeblogButton);
    const QStringList before = storeContents(*window.connection());
    ModalAnswerer script;
    script.handle<AddPic>([closeWindow](AddPic *form) {
        form->lineEdit->setText("N");
        form->lineEdit_2->setText("n.jpg");
        form->lineEdit_3->setText("A");
        if (closeWindow)
            form->close();
        else
            form->pushButton_2->click();
    });
    (weblog ? addWeblogButton : addPicButton)->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 1);
    QCOMPARE(storeContents(*window.connection()), before);
}

void TestContrib::unsafePictureName_data()
{
    // The name becomes a path below images/, so these rows try to leave that folder or to name
    // something that is not a picture: absolute and parent paths, a backslash, a drive letter, a
    // URL, other files and a path ending in a slash.
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("parent folder") << "../db";
    QTest::newRow("parent inside") << "a/../../x.jpg";
    QTest::newRow("backslash") << "a\\b.jpg";
    QTest::newRow("drive letter") << "C:x.jpg";
    QTest::newRow("scheme") << "file:///tmp/x.jpg";
    QTest::newRow("updater") << "Updator.exe";
    QTest::newRow("program") << "sorvand";
    QTest::newRow("folder") << "sub/";
}

// The name is refused in the form: a message, the form again with the
// texts, and nothing stored.
void TestContrib::unsafePictureName()
{
    QFETCH(QString, name);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addPicButton = window.findChild<QPushButton *>("pushButtonAddPic");
    QVERIFY(addPicButton);
    const QStringList before = storeContents(*window.connection());
    QString reopenedWith;
    ModalAnswerer script;
    script.handle<AddPic>(submitEntry("T", name, "http://127.0.0.1/x.jpg"))
        .press(QMessageBox::Ok, QStringLiteral("خطا"))
        .handle<AddPic>(cancelEntry(&reopenedWith));
    addPicButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 3);
    const SeenModal warning = script.seen().at(1);
    QCOMPARE(warning.title, QStringLiteral("خطا"));
    QVERIFY(!warning.text.isEmpty());
    QCOMPARE(reopenedWith, "T|" + name + "|http://127.0.0.1/x.jpg");
    QCOMPARE(storeContents(*window.connection()), before);
}

void TestContrib::formRefusesEntry_data()
{
    QTest::addColumn<bool>("weblog");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<bool>("refused");
    // For a picture the ending decides, in capitals or small letters: png, jpg and jpeg pass, gif
    // does not. Only the last ending counts, so "a.png.txt" is refused.
    QTest::newRow("picture png") << false << "a.png"
                                 << "http://127.0.0.1/a" << false;
    QTest::newRow("picture JPG") << false << "A.JPG"
                                 << "http://127.0.0.1/a" << false;
    QTest::newRow("picture jpeg") << false << QString::fromUtf8("باغ.Jpeg") << "http://127.0.0.1/a" << false;
    QTest::newRow("picture without ending") << false << QString::fromUtf8("باغ من") << "http://127.0.0.1/a" << true;
    QTest::newRow("picture gif") << false << "a.gif"
                                 << "http://127.0.0.1/a" << true;
    QTest::newRow("picture ending inside") << false << "a.png.txt"
                                           << "http://127.0.0.1/a" << true;
    QTest::newRow("weblog https") << true << "D"
                                  << "https://blog.example/" << false;
    QTest::newRow("weblog bare host") << true << "D"
                                      << "www.example.org" << true;
    QTest::newRow("weblog ftp") << true << "D"
                                << "ftp://files.example/" << true;
    QTest::newRow("weblog no host") << true << "D"
                                    << "http:///path" << true;
    QTest::newRow("weblog empty") << true << "D"
                                  << "" << true;
}

// A picture the gallery would never show, or a weblog that can never be
// opened, is refused with a Persian message and the texts kept.
void TestContrib::formRefusesEntry()
{
    QFETCH(bool, weblog);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(bool, refused);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addPicButton = window.findChild<QPushButton *>("pushButtonAddPic");
    QVERIFY(addPicButton);
    QPushButton *addWeblogButton = window.findChild<QPushButton *>("pushButtonAddWeblog");
    QVERIFY(addWeblogButton);
    const QStringList before = storeContents(*window.connection());
    QString reopenedWith;
    ModalAnswerer script;
    script.handle<AddPic>(submitEntry("T", second, third));
    if (refused)
        script.press(QMessageBox::Ok, QStringLiteral("خطا")).handle<AddPic>(cancelEntry(&reopenedWith));
    (weblog ? addWeblogButton : addPicButton)->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), refused ? 3 : 1);
    QCOMPARE(storeContents(*window.connection()) == before, refused);
    if (refused) {
        const SeenModal warning = script.seen().at(1);
        QCOMPARE(warning.title, QStringLiteral("خطا"));
        QVERIFY(warning.text.contains(weblog ? QString::fromUtf8("آدرس وبلاگ") : QString::fromUtf8("نام تصویر")));
        // The example address stands whole on its own line, isolated from
        // the Persian around it.
        if (weblog)
            QVERIFY2(warning.text.split('\n').contains(QString::fromUtf8("\u200F\u2066https://example.org\u2069")),
                     qPrintable(warning.text));
        QCOMPARE(reopenedWith, QStringList({"T", second, third}).join('|'));
    }
}

void TestContrib::failedEntryKeepsTexts_data()
{
    QTest::addColumn<bool>("weblog");
    QTest::newRow("weblog") << true;
    QTest::newRow("picture") << false;
}

void TestContrib::failedEntryKeepsTexts()
{
    QFETCH(bool, weblog);
    WorkingDir dir;
    MainWindow window;
    QPushButton *addPicButton = window.findChild<QPushButton *>("pushButtonAddPic");
    QVERIFY(addPicButton);
    QPushButton *addWeblogButton = window.findChild<QPushButton *>("pushButtonAddWeblog");
    QVERIFY(addWeblogButton);
    const QStringList before = storeContents(*window.connection());
    const int errorsBefore = window.connection()->errors.size();
    window.connection()->exec("PRAGMA query_only = ON;", "ok");
    QString reopenedWith;
    ModalAnswerer script;
    script.handle<AddPic>(submitEntry("N", "n.jpg", "http://127.0.0.1/a"))
        .press(QMessageBox::Ok, QStringLiteral("خطا"))
        .handle<AddPic>(cancelEntry(&reopenedWith));
    (weblog ? addWeblogButton : addPicButton)->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 3);
    const SeenModal warning = script.seen().at(1);
    QCOMPARE(warning.title, QStringLiteral("خطا"));
    QCOMPARE(reopenedWith, QStringLiteral("N|n.jpg|http://127.0.0.1/a"));
    QCOMPARE(window.connection()->errors.size(), errorsBefore + 1);
    window.connection()->exec("PRAGMA query_only = OFF;", "ok");
    QCOMPARE(storeContents(*window.connection()), before);
}

// The stored weblog is listed in the user group of the weblog list, and a
// click on it hands its address to the desktop's opener.
// NULs and lone surrogate halves are taken out of a book or an entry before
// it is stored, and the user is told; the form stays open with the cleaned text.
void TestContrib::unstorableCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QChar nul(0);
    // This character takes two UTF-16 units, 0xD83D and 0xDCD6. The rows below use each of them
    // alone, which is not valid text, and the two together, which must be left untouched.
    const QString pair = QString::fromUtf8("\xF0\x9F\x93\x96"); // a character outside the basic plane
    QTest::newRow("clean") << QString::fromUtf8("کتاب\n<s>بخش\nمتن") << QString::fromUtf8("کتاب\n<s>بخش\nمتن");
    QTest::newRow("a NUL") << QString("book") + nul + "\n<s>one\ntext"
                           << "book\n<s>one\ntext";
    QTest::newRow("NULs only") << QString(3, nul) << "";
    QTest::newRow("a lone high half") << "a" + QString(QChar(0xd83d)) + "b"
                                      << "ab";
    QTest::newRow("a lone low half at the end") << "ab" + QString(QChar(0xdcd6)) << "ab";
    // The units are both there but in the wrong order, so neither belongs to a pair and both are
    // dropped.
    QTest::newRow("halves the wrong way round") << "a" + pair.right(1) + pair.left(1) << "a";
    QTest::newRow("a whole pair") << "a" + pair + "b"
                                  << "a" + pair + "b";
}

void TestContrib::unstorableCharacters()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // The cleaning function is checked directly first; the forms below must then arrive at the
    // same text.
    QCOMPARE(FormText::storable(typed), stored);
    const bool told = stored != typed;

    addItem book;
    book.show();
    book.plainTextEdit->setBookText(typed);
    {
        ModalAnswerer answer;
        // The box is expected only when something was removed. For unchanged text no answer is
        // queued, and the click should accept at once.
        if (told)
            answer.press(QMessageBox::Ok, FormText::RemovedTitle, FormText::RemovedNote);
        book.pushButton->click();
    }
    // A dialog that has not been accepted still has the result 0, the same value as Rejected. Here
    // it means that the form stays open with the cleaned text.
    QCOMPARE(book.result(), told ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QCOMPARE(book.plainTextEdit->bookText(), stored);
    if (told) {
        // The second click finds nothing left to remove and is accepted without another message.
        book.pushButton->click();
        QCOMPARE(book.result(), int(QDialog::Accepted));
    }

    // The single-line fields of a weblog or picture hold no line breaks.
    const QString oneLine = QString(typed).replace('\n', ' ');
    AddPic entry;
    entry.show();
    entry.lineEdit->setText(oneLine);
    // Two fields now contain the characters to be removed, yet only one box is queued: the user is
    // told once per click and not once per field.
    entry.lineEdit_3->setText("http://127.0.0.1/" + oneLine);
    {
        ModalAnswerer answer;
        if (told)
            answer.press(QMessageBox::Ok, FormText::RemovedTitle, FormText::RemovedNote);
        entry.pushButton->click();
    }
    QCOMPARE(entry.result(), told ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QCOMPARE(entry.lineEdit->text(), QString(stored).replace('\n', ' '));
    QCOMPARE(entry.lineEdit_3->text(), "http://127.0.0.1/" + QString(stored).replace('\n', ' '));
}

// A field cut at its longest text says so.
void TestContrib::cutFieldIsTold()
{
    AddPic form;
    form.show();
    const int most = form.lineEdit_3->maxLength();
    // The prefix has 17 characters, so the pasted address is exactly 17 longer than the field
    // allows, and the cut happens at its end.
    QApplication::clipboard()->setText("http://127.0.0.1/" + QString(most, 'a'));
    {
        ModalAnswerer answer;
        answer.press(
            QMessageBox::Ok, FormText::RemovedTitle,
            QStringLiteral(
                "این خانه بیش از %1 نویسه نمی‌گیرد و بقیه متن بریده شد.")
                .arg(most));
        form.lineEdit_3->setFocus();
        form.lineEdit_3->paste();
    }
    QCOMPARE(form.lineEdit_3->text().size(), most);
    // A paste that fits says nothing (an unexpected box fails the test).
    ModalAnswerer none;
    QApplication::clipboard()->setText("short");
    form.lineEdit->paste();
    QCOMPARE(form.lineEdit->text(), QStringLiteral("short"));
}

// A paste with a line too long to lay out is held whole and shown cut; a
// paste of markup is taken as plain text.
void TestContrib::longLineIsHeld_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("held");
    // The repeated piece has four characters, so the line comes up to the longest length that is
    // still laid out. One more "x" takes it over the bound, which is the difference between the
    // first row and the one at the bound.
    const QString line = QString::fromUtf8("سطر ").repeated(BookTextEdit::MaxLaidOutLine / 4);
    QTest::newRow("a long line") << ""
                                 << "book\n<s>one\n" + line + "x" << true;
    QTest::newRow("a megabyte on one line") << "" << QString::fromUtf8("متن ").repeated(262144) << true;
    QTest::newRow("into typed text") << "book\n<s>one\n" << line + line << true;
    QTest::newRow("a line at the bound") << ""
                                         << "book\n<s>one\n" + line << false;
    // 220,000 characters in all, but only ten per line. The length of a single line decides
    // whether a text is held, not its total size.
    QTest::newRow("many short lines") << "" << QString("short line\n").repeated(20000) << false;
}

void TestContrib::longLineIsHeld()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(bool, held);
    addItem form;
    form.show();
    form.plainTextEdit->setBookText(before);
    form.plainTextEdit->moveCursor(QTextCursor::End);
    auto *mime = new QMimeData;
    mime->setText(pasted);
    mime->setHtml("<b>" + pasted.left(100) + "</b>");
    QApplication::clipboard()->setMimeData(mime);
    form.plainTextEdit->paste();

    QCOMPARE(form.plainTextEdit->holdsText(), held);
    QCOMPARE(form.plainTextEdit->isReadOnly(), held);
    QCOMPARE(form.plainTextEdit->bookText(), before + pasted);
    qsizetype longestShown = 0;
    bool bold = false;
    for (QTextBlock block = form.plainTextEdit->document()->begin(); block.isValid(); block = block.next()) {
        longestShown = std::max<qsizetype>(longestShown, block.length());
        // Every line reads right to left, the "<s>" marks among them.
        QVERIFY2(block.textDirection() == Qt::RightToLeft, qPrintable(block.text().left(40)));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            bold = bold || it.fragment().charFormat().fontWeight() >= QFont::Bold;
    }
    QVERIFY(longestShown <= BookTextEdit::MaxLaidOutLine + 1);
    QVERIFY(!bold);
    if (held) {
        QVERIFY(longestShown < 1000);
        // Held, the box takes no further paste or typing.
        form.plainTextEdit->paste();
        QTest::keyClicks(form.plainTextEdit, "typed");
        QCOMPARE(form.plainTextEdit->bookText(), before + pasted);
    }
}

// The held text is what is stored, whole.
void TestContrib::longLineBookStored()
{
    WorkingDir dir;
    MainWindow window;
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    const QString line = QString::fromUtf8("متن ").repeated(262144);
    ModalAnswerer script;
    script
        .handle<addItem>([&](addItem *form) {
            form->plainTextEdit->setBookText("long book\n<s>one\n" + line);
            form->pushButton->click();
        })
        .press(QMessageBox::Ok, successTitle, successText);
    addButton->click();
    QVERIFY(script.done());
    QCOMPARE(column(window.connection(),
                    "SELECT Text FROM table1Value v JOIN table1 t ON t.id = v.idText"
                    " WHERE t.Parent_ID = (SELECT id FROM table1 WHERE Parent_ID = 12);"),
             QStringList{line.trimmed()});
}

void TestContrib::weblogListedAndOpened()
{
    WorkingDir dir;
    MainWindow window;
    QTreeWidget *weblogList = window.findChild<QTreeWidget *>("treeWidgetWeblog");
    QVERIFY(weblogList);
    QPushButton *addWeblogButton = window.findChild<QPushButton *>("pushButtonAddWeblog");
    QVERIFY(addWeblogButton);
    UrlCatcher catcher({QStringLiteral("http")});
    const QString address = QStringLiteral("http://127.0.0.1:9/weblog?a=1&b='2'");
    ModalAnswerer script;
    script.handle<AddPic>(submitEntry(QString::fromUtf8("وبلاگ من"), "D's", address))
        .handle<AddPic>(submitEntry("second", "", "https://127.0.0.1/x"));
    addWeblogButton->click();
    addWeblogButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 2);

    QTreeWidgetItem *group = topLevel(weblogList, QString::fromUtf8("وبلاگ های افزودن شده توسط کابر"));
    QVERIFY(group);
    QCOMPARE(group->childCount(), 2);
    QTreeWidgetItem *entry = group->child(0);
    QCOMPARE(entry->text(0), QString::fromUtf8("وبلاگ من"));
    const WeblogEntry *weblog = window.weblogPage()->weblogOf(entry);
    QCOMPARE(weblog->address, address);
    QCOMPARE(weblog->description, QStringLiteral("D's"));

    weblogList->setCurrentItem(entry);
    emit weblogList->clicked(weblogList->currentIndex());
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(address, QUrl::TolerantMode)});
}

// The stored picture is offered in the user group of the update list; ticked
// and downloaded, it arrives from the test server in images/.
void TestContrib::pictureListedAndDownloaded()
{
    WorkingDir dir;
    dir.addSamplePictures();
    const QByteArray picture = readFile(dir.filePath("images/valley.jpg"));
    QVERIFY(!picture.isEmpty());
    ServedFolder server;
    server.put("user.jpg", picture);
    QVERIFY(server.start());

    MainWindow window;
    QTreeWidget *updateList = window.findChild<QTreeWidget *>("treeWidgetUpdate");
    QVERIFY(updateList);
    QPushButton *downloadButton = window.findChild<QPushButton *>("pushButtonDownPic");
    QVERIFY(downloadButton);
    QPushButton *addPicButton = window.findChild<QPushButton *>("pushButtonAddPic");
    QVERIFY(addPicButton);
    ModalAnswerer script;
    script.handle<AddPic>(submitEntry("My picture", "mine.jpg", server.url("/user.jpg")));
    addPicButton->click();
    QVERIFY(script.done());
    QCOMPARE(script.seen().size(), 1);

    QTreeWidgetItem *group = topLevel(updateList, QString::fromUtf8("عکسهای افزودن شده توسط کابر"));
    QVERIFY(group);
    QCOMPARE(group->childCount(), 1);
    QTreeWidgetItem *entry = group->child(0);
    const UpdateEntry *listed = window.updatePage()->entryOf(entry);
    QCOMPARE((QStringList{entry->text(0), listed->address, listed->fileName}),
             (QStringList{"My picture", server.url("/user.jpg"), "mine.jpg"}));
    QCOMPARE(int(listed->kind), int(EntryKind::Picture));
    QVERIFY(listed->userRecord >= 0);
    QVERIFY(entry->flags() & Qt::ItemIsUserCheckable);
    QCOMPARE(entry->checkState(0), Qt::Unchecked);

    QVERIFY(!QFile::exists("images/mine.jpg"));
    entry->setCheckState(0, Qt::Checked);
    ModalAnswerer none;
    downloadButton->click();
    QCOMPARE(none.seen().size(), 0);
    QCOMPARE(readFile("images/mine.jpg"), picture);
    QVERIFY(server.requests().contains("/user.jpg"));
}

namespace {

// The count the search tab shows for `query`, searched the way the user does.
QString searchCount(MainWindow &window, const QString &query)
{
    auto *field = window.findChild<QLineEdit *>("lineEdit");
    auto *button = window.findChild<QPushButton *>("pushButton");
    auto *count = window.findChild<QLabel *>("label_2");
    if (!field || !button || !count)
        return QStringLiteral("no search tab");
    field->setText(query);
    button->click();
    return count->text();
}

} // namespace

// A book pasted while the program runs is found by the next search; after
// renaming a section and deleting the book in the "my books" window, search
// lists the new title, then finds nothing, and the main tree follows.
void TestContrib::searchFollowsMyBooks()
{
    WorkingDir dir;
    MainWindow window;
    QTableView *hits = window.findChild<QTableView *>("tableView");
    QVERIFY(hits);
    QPushButton *myBooksButton = window.findChild<QPushButton *>("pushButtonMyBooks");
    QVERIFY(myBooksButton);
    QPushButton *addButton = window.findChild<QPushButton *>("pushButtonAdd");
    QVERIFY(addButton);
    window.search()->waitForIndex();
    const QString none = QStringLiteral("تعداد نتایج: 0");
    QCOMPARE(searchCount(window, QStringLiteral("شکوفه")), none);

    ModalAnswerer script;
    script
        .handle<addItem>(submitBook(QStringLiteral(
            "دفتر بهار\n<s>آغاز\nشکوفه‌ها باز شدند\n<s>پایان\nشکوفه و پرستو")))
        .press(QMessageBox::Ok, successTitle, successText);
    addButton->click();
    QVERIFY(script.done());
    QCOMPARE(searchCount(window, QStringLiteral("شکوفه")), QStringLiteral("تعداد نتایج: 2"));
    QCOMPARE(searchCount(window, QStringLiteral("پرستو")), QStringLiteral("تعداد نتایج: 1"));
    const QString bookId = column(window.connection(), "SELECT id FROM table1 WHERE Name='دفتر بهار';").value(0);
    const QString lastId = column(window.connection(), "SELECT id FROM table1 WHERE Name='پایان';").value(0);

    QStringList titles;
    script.handle<MyBooksWindow>([&](MyBooksWindow *books) {
        DbTreeView *tree = books->tree;
        DBModel *model = books->model;
        const auto at = [model](const QString &id) {
            return model->match(model->index(0, 1), Qt::DisplayRole, id, 1, Qt::MatchExactly | Qt::MatchRecursive)
                .value(0)
                .siblingAtColumn(0);
        };
        tree->expand(at(bookId));
        model->setData(at(lastId), QStringLiteral("فرجام"));
        titles.append(searchCount(window, QStringLiteral("پرستو")));
        const QModelIndex shown = hits->model()->index(0, DBSearch::TitleColumn);
        titles.append(shown.data().toString());
        tree->selectionModel()->select(at(bookId), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The outer answerer is busy with this window: the question gets its own.
        ModalAnswerer question;
        question.press(
            QMessageBox::Yes, QStringLiteral("توجه"),
            QStringLiteral(
                "آیا از حذف موارد زیر مطمئن هستید:\nدفتر بهار\n\nهمهٔ کتاب‌ها، پوشه‌ها و مطالبی که در این پوشه‌ها هستند هم حذف می‌شوند. این کار برگشت‌پذیر نیست."));
        tree->deleteAct->trigger();
        books->accept();
    });
    myBooksButton->click();
    QVERIFY(script.done());
    QCOMPARE(titles, (QStringList{QStringLiteral("تعداد نتایج: 1"), QStringLiteral("فرجام")}));
    QCOMPARE(searchCount(window, QStringLiteral("شکوفه")), none);
    QCOMPARE(column(window.connection(), "SELECT count(*) FROM table1 WHERE Parent_ID=12;").value(0), "0");
    QCOMPARE(window.treeModel()->rowCount(userBooksNode(window)), 0);

    // The main tree offers the window on the user-books node only.
    QVERIFY(window.treeView()->actions().isEmpty());
    QCOMPARE(window.treeView()->myBooksAct->text(), QStringLiteral("مدیریت کتاب‌های من"));
}

void TestContrib::userEntryDeleted_data()
{
    QTest::addColumn<bool>("weblog");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("weblog, yes") << true << QMessageBox::Yes;
    QTest::newRow("weblog, no") << true << QMessageBox::No;
    QTest::newRow("picture, yes") << false << QMessageBox::Yes;
}

// "delete" on a user entry's row asks first, No preselected, and removes
// exactly that record, even beside a record with the very same text.
void TestContrib::userEntryDeleted()
{
    QFETCH(bool, weblog);
    QFETCH(QMessageBox::StandardButton, answer);
    WorkingDir dir;
    MainWindow window;
    QTreeWidget *updateList = window.findChild<QTreeWidget *>("treeWidgetUpdate");
    QVERIFY(updateList);
    QTreeWidget *weblogList = window.findChild<QTreeWidget *>("treeWidgetWeblog");
    QVERIFY(weblogList);
    const QString code = weblog ? TableCodes::UserWeblogEntry : TableCodes::UserPictureEntry;
    const auto record = [weblog](const QString &name) {
        return weblog ? UserEntryRecord::weblog(name, "d", "http://127.0.0.1/w")
                      : UserEntryRecord::picture(name, name + ".jpg", "http://127.0.0.1/p.jpg");
    };
    for (const QString &name : {QStringLiteral("یکم"), QStringLiteral("دوم"), QStringLiteral("یکم")})
        QVERIFY(UserEntryRecord::store(window.connection(), record(name), code));
    QTreeWidget *list = weblog ? weblogList : updateList;
    weblog ? window.weblogPage()->treeChargeWeblogs() : window.updatePage()->treeCharge();
    const QList<UserEntryRecord::Entry> before = UserEntryRecord::read(window.connection(), code);
    QCOMPARE(before.size(), 3);

    QTreeWidgetItem *group = list->topLevelItem(list->topLevelItemCount() - 1);
    QCOMPARE(group->childCount(), 3);
    QTreeWidgetItem *third = group->child(2);
    list->scrollToItem(third);
    // The menu is a popup, not a modal window: its one entry is picked by key.
    QString offered;
    QTimer::singleShot(0, [&offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        offered = menu->actions().value(0)->text();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    ModalAnswerer box;
    box.press(answer, QStringLiteral("توجه"), QStringLiteral("آیا از حذف «یکم» مطمئن هستید؟"));
    emit list->customContextMenuRequested(list->visualItemRect(third).center());
    QVERIFY(box.done());
    QCOMPARE(offered, QStringLiteral("حذف"));
    QCOMPARE(box.last().preselected, QMessageBox::No);

    const QList<UserEntryRecord::Entry> after = UserEntryRecord::read(window.connection(), code);
    QList<qint64> left;
    for (const UserEntryRecord::Entry &entry : after)
        left.append(entry.rowid);
    if (answer == QMessageBox::No) {
        QCOMPARE(left, (QList<qint64>{before[0].rowid, before[1].rowid, before[2].rowid}));
        return;
    }
    QCOMPARE(left, (QList<qint64>{before[0].rowid, before[1].rowid}));
    group = list->topLevelItem(list->topLevelItemCount() - 1);
    QCOMPARE(group->childCount(), 2);
    QCOMPARE(group->child(0)->text(0), QStringLiteral("یکم"));
    QCOMPARE(group->child(1)->text(0), QStringLiteral("دوم"));

    // A group row offers no menu (a server's rows offer no "delete").
    ModalAnswerer nothing;
    emit list->customContextMenuRequested(list->visualItemRect(group).center());
    QVERIFY(!QApplication::activePopupWidget());
}

QTEST_MAIN(TestContrib)
#include "TestContrib.moc"
