// The update and weblog pages as a reader sees them: which rows they show,
// what each row stands for, what a click opens, what a screen reader says,
// and how the window holds them.

#include "OnlineFixtures.h"

#include "app/MainWindow.h"
#include "resources/Contrast.h"
#include "resources/Theme.h"
#include "support/ModalAnswerer.h"
#include "support/TestHttpServer.h"
#include "support/TestSupport.h"
#include "support/UrlCatcher.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QToolBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Texts;

namespace {

// Renders `row` of `tree` as it is drawn on screen.
QImage rowImage(QTreeWidget *tree, QTreeWidgetItem *row)
{
    return tree->viewport()->grab(tree->visualItemRect(row)).toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel in which `a` and `b` differ.
QRect differingArea(const QImage &a, const QImage &b)
{
    QRect area;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

int colours(const QImage &image, const QRect &area)
{
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

QStringList fields(const UpdateEntry *entry)
{
    return {entry->name, entry->address, EntryKinds::text(entry->kind), entry->fileName};
}

QString description(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::AccessibleDescriptionRole).toString();
}

} // namespace

class TestOnlinePages : public QObject
{
    Q_OBJECT

private slots:
    void updateListRows();
    void userGroups();
    void weblogListRows();
    void weblogClick_data();
    void weblogClick();
    void weblogRowsHelp();
    void rowDescriptions();
    void checkBoxesVisible_data();
    void checkBoxesVisible();
    void entryKinds_data();
    void entryKinds();
    void listsKeepTheirShape();
    void windowHoldsThePages();
};

void TestOnlinePages::updateListRows()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("images/here.jpg"), "jpg");
    const qint64 dbSize = QFileInfo("db").size();
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<list><root Name=\"Pictures\" type=\"gallery\">")
               + item("New", "pic", "new.jpg", "http://h/new.jpg", QString(), NoFilesDigest)
               + item("Here", "pic", "here.jpg", "http://h/here.jpg", QString(), NoFilesDigest)
               + item("Bad", "pic", "../x.jpg", "http://h/x.jpg") + QStringLiteral("</root><root Name=\"Program\">")
               + item("App2", "app", "a2", "http://h/a2", "2") + item("App3", "app", "a3", "http://h/a3", "3")
               + item("Data", "data", "db", "http://h/db", QString::number(dbSize + 1), NoFilesDigest)
               + item("Video", "video", "v.mkv", "http://h/v") + QStringLiteral("</root></list>"))
                  .toUtf8());
    Pages pages;
    QTreeWidget *tree = pages.updateList();
    // One column shows the caption; the entry behind a row is the page's.
    QCOMPARE(tree->columnCount(), 1);
    QVERIFY(tree->isHeaderHidden());
    QCOMPARE(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *pictures = tree->topLevelItem(0);
    QCOMPARE(pictures->text(0), QStringLiteral("Pictures"));
    QCOMPARE(pages.update.groupOf(pictures)->type, QStringLiteral("gallery"));
    QVERIFY(!pages.update.groupOf(pictures)->user);
    QVERIFY(!pages.update.entryOf(pictures));
    QVERIFY(!pictures->isExpanded());
    QVERIFY(!hasCheckBox(pictures));
    QCOMPARE(pictures->childCount(), 3);

    QTreeWidgetItem *fresh = pictures->child(0);
    QCOMPARE(fields(pages.update.entryOf(fresh)), (QStringList{"New", "http://h/new.jpg", "pic", "new.jpg"}));
    QVERIFY(!pages.update.groupOf(fresh));
    QVERIFY(isOffered(fresh));
    QVERIFY(fresh->icon(0).isNull());
    QTreeWidgetItem *here = pictures->child(1);
    QVERIFY(!hasCheckBox(here));
    QVERIFY(!here->icon(0).isNull());
    QCOMPARE(here->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(!hasCheckBox(pictures->child(2)));
    QCOMPARE(int(pages.update.entryOf(pictures->child(2))->decision.offer), int(OfferedRule::Offer::Refused));

    QTreeWidgetItem *program = tree->topLevelItem(1);
    QVERIFY(!hasCheckBox(program->child(0)));
    // A newer program is announced, not offered.
    QVERIFY(!hasCheckBox(program->child(1)));
    QVERIFY(program->child(1)->toolTip(0).contains(QString::fromUtf8("مدیر بسته‌های سیستم")));
    QVERIFY(isOffered(program->child(2)));
    // The entry carries the digest its file is checked against, and its size.
    QCOMPARE(pages.update.entryOf(program->child(2))->digest, NoFilesDigest);
    QCOMPARE(pages.update.entryOf(program->child(2))->size, QString::number(dbSize + 1));
    QCOMPARE(pages.update.entryOf(fresh)->digest, NoFilesDigest);
    QVERIFY(!hasCheckBox(program->child(3)));
    QCOMPARE(int(pages.update.entryOf(program->child(3))->kind), int(EntryKind::Unknown));
    QCOMPARE(pages.update.entries().size(), 7);

    // The picture arrives elsewhere: the refilled list shows it present.
    writeFile(dir.filePath("images/new.jpg"), "jpg");
    QFile::remove(dir.filePath("images/here.jpg"));
    pages.update.treeCharge();
    QVERIFY(!hasCheckBox(tree->topLevelItem(0)->child(0)));
    QVERIFY(isOffered(tree->topLevelItem(0)->child(1)));

    // No list at all: only the user group.
    QFile::remove(dir.filePath("update.xml"));
    pages.update.treeCharge();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), UserPictures);
    QCOMPARE(pages.update.entries().size(), 0);
}

void TestOnlinePages::userGroups()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("images/p.jpg"), "jpg");
    addUserRecord("123", QStringList{"Title", "p.jpg", "http://h/p.jpg", "<Item/> "}.join(Separator));
    addUserRecord("123", QStringList{"Unsafe", "../../p.jpg", "http://h/q.jpg", "<Item/> "}.join(Separator));
    addUserRecord("123", QStringLiteral("Short"));
    addUserRecord("124", QStringList{"Blog", "About it", "https://blog.example/", "<Item/> "}.join(Separator));
    Pages pages;

    QTreeWidgetItem *pictures = pages.updateList()->topLevelItem(0);
    QCOMPARE(pictures->text(0), UserPictures);
    QVERIFY(pages.update.groupOf(pictures)->user);
    QVERIFY(pictures->isExpanded());
    QCOMPARE(pictures->childCount(), 3);
    QTreeWidgetItem *picture = pictures->child(0);
    const UpdateEntry *entry = pages.update.entryOf(picture);
    QCOMPARE(fields(entry), (QStringList{"Title", "http://h/p.jpg", "pic", "p.jpg"}));
    QVERIFY(entry->userRecord > 0);
    // Offered even though images/p.jpg is there.
    QVERIFY(isOffered(picture));
    QVERIFY(!hasCheckBox(pictures->child(1)));
    QCOMPARE(pictures->child(2)->text(0), QStringLiteral("Short"));
    QVERIFY(!hasCheckBox(pictures->child(2)));

    QTreeWidgetItem *weblogs = pages.weblogList()->topLevelItem(0);
    QCOMPARE(weblogs->text(0), UserWeblogs);
    QVERIFY(pages.weblogs.groupOf(weblogs)->user);
    QVERIFY(weblogs->isExpanded());
    QCOMPARE(weblogs->childCount(), 1);
    QTreeWidgetItem *blog = weblogs->child(0);
    const WeblogEntry *weblog = pages.weblogs.weblogOf(blog);
    QCOMPARE((QStringList{blog->text(0), weblog->address, weblog->description}),
             (QStringList{"Blog", "https://blog.example/", "About it"}));
    QVERIFY(weblog->userRecord > 0);
    QVERIFY(!blog->icon(0).isNull());
}

void TestOnlinePages::weblogListRows()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"Blogs\" type=\"t\"><Item Name=\"One\" typep=\"weblog\" url=\"http://one/\" text=\"d1\"/>"
              "<Item Name=\"Pic\" typep=\"pic\" url=\"http://pic/\"/><Item Name=\"Two\" typep=\"weblog\" "
              "url=\"https://two/\"/></root><root Name=\"Empty\"/></w>");
    Pages pages;
    QTreeWidget *tree = pages.weblogList();
    QCOMPARE(tree->columnCount(), 1);
    QCOMPARE(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *blogs = tree->topLevelItem(0);
    QCOMPARE(pages.weblogs.groupOf(blogs)->type, QStringLiteral("t"));
    QVERIFY(blogs->isExpanded());
    QCOMPARE(blogs->childCount(), 2);
    const WeblogEntry *one = pages.weblogs.weblogOf(blogs->child(0));
    QCOMPARE((QStringList{blogs->child(0)->text(0), one->address, one->description}),
             (QStringList{"One", "http://one/", "d1"}));
    QCOMPARE(blogs->child(1)->text(0), QStringLiteral("Two"));
    QVERIFY(!blogs->child(0)->icon(0).isNull());
    QCOMPARE(blogs->child(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(tree->topLevelItem(2)->text(0), UserWeblogs);

    // A caption too long for a line is cut, and kept whole as the tool tip.
    const QString longName(5000, QChar(0x0628));
    writeFile(dir.filePath("weblogs.xml"), (QStringLiteral("<w><root Name=\"%1\"/></w>").arg(longName)).toUtf8());
    pages.weblogs.treeChargeWeblogs();
    QVERIFY(tree->topLevelItem(0)->text(0).size() < 200);
    QCOMPARE(tree->topLevelItem(0)->toolTip(0), longName);
    QCOMPARE(pages.weblogs.groupOf(tree->topLevelItem(0))->name, longName);
}

void TestOnlinePages::weblogClick_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://blog.example/page" << true;
    QTest::newRow("https") << "https://blog.example/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("bare path") << "/home/user/x.html" << false;
    QTest::newRow("ftp") << "ftp://files.example/x" << false;
    QTest::newRow("group type") << "root" << false;
}

// A click opens the row's address, the weblog's or, on a group's row, the
// group's type, and only when it is a web address.
void TestOnlinePages::weblogClick()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    WorkingDir dir;
    seedLibrary("db");
    writeFile(
        dir.filePath("weblogs.xml"),
        (QStringLiteral("<w><root Name=\"G\" type=\"%1\"><Item Name=\"B\" typep=\"weblog\" url=\"%1\"/></root></w>")
             .arg(address))
            .toUtf8());
    Pages pages;
    UrlCatcher opener;
    QTreeWidget *tree = pages.weblogList();
    for (QTreeWidgetItem *row : {tree->topLevelItem(0)->child(0), tree->topLevelItem(0)}) {
        opener.opened.clear();
        tree->setCurrentItem(row);
        pages.weblogs.on_treeWidgetWeblog_clicked(tree->currentIndex());
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(opener.opened.first(), QUrl(address));
    }
    // Enter on the list opens the current row as the click does.
    opener.opened.clear();
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(opener.opened.size(), opened ? 1 : 0);
}

// A weblog row tells its address, copies it, and opens a bare host name as
// its site.
void TestOnlinePages::weblogRowsHelp()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"A\"><Item Name=\"B\" typep=\"weblog\" url=\"https://blog.example/b\"/>"
              "<Item Name=\"Bare\" typep=\"weblog\" url=\"www.example.org\"/></root></w>");
    Pages pages;
    QTreeWidget *tree = pages.weblogList();
    QTreeWidgetItem *row = tree->topLevelItem(0)->child(0);
    QVERIFY(row->toolTip(0).contains("https://blog.example/b"));
    // The list's own menu, which adds "delete" on the user's rows, offers
    // the list's actions on every entry's row.
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(tree->actions().size(), 1);
    tree->setCurrentItem(row);
    QApplication::clipboard()->clear();
    tree->actions().first()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://blog.example/b"));

    UrlCatcher opener;
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    pages.weblogs.on_treeWidgetWeblog_clicked(tree->currentIndex());
    QCOMPARE(opener.opened, QList<QUrl>{QUrl("http://www.example.org")});
}

// What a screen reader says beside a row's caption follows the row: offered
// or not, ticked or not, here already; a weblog's address; a group's size.
void TestOnlinePages::rowDescriptions()
{
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("images/here.jpg"), "jpg");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("New", "pic", "new.jpg", "http://h/n", QString(), NoFilesDigest)
               + item("Here", "pic", "here.jpg", "http://h/h") + item("Video", "video", "v.mkv", "http://h/v")
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"A\"><Item Name=\"B\" typep=\"weblog\" url=\"https://blog.example/b\"/></root></w>");
    Pages pages;
    QTreeWidgetItem *group = pages.updateList()->topLevelItem(0);
    QCOMPARE(description(group), QString::fromUtf8("گروه، 3 مورد"));
    QCOMPARE(description(group->child(0)), QString::fromUtf8("ارائه شده، انتخاب نشده"));
    group->child(0)->setCheckState(0, Qt::Checked);
    QCOMPARE(description(group->child(0)), QString::fromUtf8("ارائه شده، انتخاب شده برای دانلود"));
    QCOMPARE(description(group->child(1)), QString::fromUtf8("در این رایانه موجود است"));
    QCOMPARE(description(group->child(2)), QString::fromUtf8("برای دانلود ارائه نشده"));
    pages.update.treeCharge();
    QCOMPARE(description(pages.updateList()->topLevelItem(0)->child(0)), QString::fromUtf8("ارائه شده، انتخاب نشده"));

    QTreeWidgetItem *weblogs = pages.weblogList()->topLevelItem(0);
    QCOMPARE(description(weblogs), QString::fromUtf8("گروه، 1 وبلاگ"));
    QCOMPARE(description(weblogs->child(0)), QString::fromUtf8("وبلاگ، نشانی https://blog.example/b"));
    QCOMPARE(description(pages.weblogList()->topLevelItem(1)), QString::fromUtf8("گروه، 0 وبلاگ"));
}

void TestOnlinePages::checkBoxesVisible_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("theme");
    for (const char *theme : {"themeLightAct", "themePaperAct", "themeNightAct"}) {
        QTest::addRow("%s, right to left", theme) << Qt::RightToLeft << QString(theme);
        QTest::addRow("%s, left to right", theme) << Qt::LeftToRight << QString(theme);
    }
}

// Under the program's style sheet, in every theme, a ticked box looks
// different from an unticked one, is drawn in the toolkit's size, is not a
// solid square, and the unticked box's edge stands out from the list.
void TestOnlinePages::checkBoxesVisible()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, theme);
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"P\">")
               + item("Picture", "pic", "p.jpg", "http://h/p.jpg", QString(), NoFilesDigest)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    MainWindow window;
    auto *themeAction = window.findChild<QAction *>(theme);
    QVERIFY(themeAction);
    themeAction->trigger();
    QVERIFY(!window.styleSheet().isEmpty());
    auto *tree = window.findChild<QTreeWidget *>("treeWidgetUpdate");
    tree->setLayoutDirection(direction);
    // Shown on its own, with the window's style sheet as the window gives it.
    tree->setParent(nullptr);
    tree->setStyleSheet(window.styleSheet());
    tree->resize(400, 300);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree));
    QTreeWidgetItem *row = entryRow(tree, "Picture");
    QVERIFY(row);
    tree->expandAll();
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    QApplication::processEvents();
    const QImage unticked = rowImage(tree, row);
    row->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    const QImage ticked = rowImage(tree, row);
    const QRect box = differingArea(unticked, ticked);
    QVERIFY2(!box.isEmpty(), "ticking changes nothing on screen");
    const int size = tree->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, tree);
    QVERIFY2(box.width() <= size + 2 && box.height() <= size + 2,
             qPrintable(QStringLiteral("%1x%2 against %3").arg(box.width()).arg(box.height()).arg(size)));
    QVERIFY(box.width() >= size / 3);
    // The whole indicator: frame and inside.
    const QRect indicator = box.adjusted(-2, -2, 2, 2).intersected(unticked.rect());
    QVERIFY(colours(unticked, indicator) >= 2);
    QVERIFY(colours(ticked, indicator) >= 2);
    // The empty box: its edge against the list's ground beside it.
    const QColor ground = unticked.pixelColor(indicator.adjusted(-4, 0, 0, 0).topLeft());
    double edge = 1;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            edge = std::max(edge, Contrast::ratio(unticked.pixelColor(x, y), ground));
    }
    QVERIFY2(edge >= 3.0, qPrintable(QString::number(edge)));
    delete tree;
    Theme::instance()->apply(ThemeId::Light, nullptr);
}

void TestOnlinePages::entryKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<QString>("tip"); // a part of the tool tip, or empty for none
    const QString gallery = QString::fromUtf8("گالری آن را");
    const QString digest = NoFilesDigest;
    QTest::newRow("picture png") << "pic"
                                 << "a.png"
                                 << "" << digest << true << "";
    QTest::newRow("picture JPEG") << "pic"
                                  << "a.JPEG"
                                  << "" << digest << true << "";
    QTest::newRow("picture without ending") << "pic" << QString::fromUtf8("باغ من") << "" << digest << true << gallery;
    QTest::newRow("picture gif") << "pic"
                                 << "a.gif"
                                 << "" << digest << true << gallery;
    QTest::newRow("newer program") << "app"
                                   << "sorvand-3.pkg"
                                   << "3" << QString() << false
                                   << QString::fromUtf8("مدیر بسته‌های سیستم");
    QTest::newRow("same program") << "app"
                                  << "sorvand-2.pkg"
                                  << "2" << QString() << false << "";
    // The list gives it no digest: with a key built in it is not offered.
    const bool key = ContentKey::isConfigured();
    QTest::newRow("library without a digest") << "data"
                                              << "db"
                                              << "999999999" << QString() << !key << (key ? UndigestedTip : QString());
    QTest::newRow("picture without a digest") << "pic"
                                              << "a.png"
                                              << "" << QString() << !key << (key ? UndigestedTip : QString());
    QTest::newRow("other file") << "other"
                                << "notes.txt"
                                << "" << digest << true << "";
    QTest::newRow("other file without a digest") << "other"
                                                 << "notes.txt"
                                                 << "" << QString() << !key << (key ? UndigestedTip : QString());
}

// How each kind of entry is listed; a ticked entry without a box (a program,
// or with a key built in a file the list gives no digest for), even one
// forced to carry a box, is never fetched.
void TestOnlinePages::entryKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, size);
    QFETCH(QString, digest);
    QFETCH(bool, checkBox);
    QFETCH(QString, tip);
    ServedFolder server;
    QVERIFY(server.start());
    WorkingDir dir;
    seedLibrary("db");
    writeFile(dir.filePath("update.xml"),
              (QStringLiteral("<l><root Name=\"G\">") + item("Entry", kind, text, server.url("/entry"), size, digest)
               + QStringLiteral("</root></l>"))
                  .toUtf8());
    Pages pages;
    QTreeWidgetItem *row = entryRow(pages.updateList(), "Entry");
    QVERIFY(row);
    QCOMPARE(hasCheckBox(row), checkBox);
    if (tip.isEmpty())
        QVERIFY2(row->toolTip(0).isEmpty(), qPrintable(row->toolTip(0)));
    else
        QVERIFY2(row->toolTip(0).contains(tip), qPrintable(row->toolTip(0)));
    // Forced to carry a box and ticked, an entry that is not offered is
    // never fetched: no program, and no file that nothing vouches for.
    if (!checkBox) {
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        ModalAnswerer boxes;
        pages.control<QPushButton>("pushButtonDownPic")->click();
        QCOMPARE(boxes.lines(), QStringList());
        QCOMPARE(server.requests(), QStringList());
        QVERIFY(!pages.update.updaterPending());
        QVERIFY(snapshot(dir.path()) == before);
    }
}

// A rebuild keeps the groups the user opened or closed, and the first row
// shown where the same rows are there.
void TestOnlinePages::listsKeepTheirShape()
{
    WorkingDir dir;
    seedLibrary("db");
    QString updates = QStringLiteral("<l>");
    for (int group = 0; group < 6; ++group) {
        updates += QStringLiteral("<root Name=\"G%1\">").arg(group);
        for (int entry = 0; entry < 30; ++entry)
            updates += item(QStringLiteral("E%1-%2").arg(group).arg(entry), "other", "f", "http://h/f");
        updates += QStringLiteral("</root>");
    }
    writeFile(dir.filePath("update.xml"), (updates + QStringLiteral("</l>")).toUtf8());
    writeFile(dir.filePath("weblogs.xml"),
              "<w><root Name=\"A\"><Item Name=\"B\" typep=\"weblog\" url=\"http://b/\"/></root>"
              "<root Name=\"C\"/></w>");
    Pages pages;
    QTreeWidget *tree = pages.updateList();
    tree->setParent(nullptr);
    tree->resize(300, 200);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree));
    QVERIFY(!tree->topLevelItem(1)->isExpanded());
    tree->topLevelItem(1)->setExpanded(true);
    tree->topLevelItem(3)->setExpanded(true);
    tree->topLevelItem(6)->setExpanded(false); // the user group
    QTreeWidgetItem *shown = tree->topLevelItem(3)->child(10);
    tree->scrollToItem(shown, QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const QString topBefore = tree->itemAt(1, 1)->text(0);
    QCOMPARE(topBefore, QStringLiteral("E3-10"));

    pages.update.treeCharge();
    QApplication::processEvents();
    QStringList open;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->isExpanded())
            open.append(tree->topLevelItem(i)->text(0));
    }
    QCOMPARE(open, (QStringList{"G1", "G3"}));
    QCOMPARE(tree->itemAt(1, 1)->text(0), topBefore);

    QTreeWidget *weblogs = pages.weblogList();
    weblogs->topLevelItem(0)->setExpanded(false);
    pages.weblogs.treeChargeWeblogs();
    QVERIFY(!weblogs->topLevelItem(0)->isExpanded());
    QVERIFY(weblogs->topLevelItem(1)->isExpanded());
    delete tree;
}

// The window holds both pages in its tool box, under their captions, and
// reaches them through its accessors.
void TestOnlinePages::windowHoldsThePages()
{
    WorkingDir dir;
    seedLibrary("db");
    MainWindow window;
    auto *toolBox = window.findChild<QToolBox *>("toolBox");
    QCOMPARE(toolBox->widget(1), static_cast<QWidget *>(window.weblogPage()));
    QCOMPARE(toolBox->widget(2), static_cast<QWidget *>(window.updatePage()));
    QCOMPARE(window.weblogPage()->objectName(), QStringLiteral("page_2"));
    QCOMPARE(window.updatePage()->objectName(), QStringLiteral("page_3"));
    QCOMPARE(toolBox->itemText(1), QString::fromUtf8("وبلاگهای Sorvand"));
    QCOMPARE(toolBox->itemText(2), QString::fromUtf8("دریافت آخرین فایلهای برنامه ،عکس ها و مطالب"));
    QVERIFY(!toolBox->itemIcon(1).isNull() && !toolBox->itemIcon(2).isNull());
    QCOMPARE(window.updatePage()->layoutDirection(), Qt::RightToLeft);
    QVERIFY(window.findChild<QWidget *>("widget")->isHidden());
    // Each list shows its user group from the start.
    QCOMPARE(window.findChild<QTreeWidget *>("treeWidgetUpdate")->topLevelItem(0)->text(0), UserPictures);
    QCOMPARE(window.findChild<QTreeWidget *>("treeWidgetWeblog")->topLevelItem(0)->text(0), UserWeblogs);
}

QTEST_MAIN(TestOnlinePages)
#include "TestOnlinePages.moc"
