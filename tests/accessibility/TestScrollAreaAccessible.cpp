#include "app/ScrollAreaAccessible.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBox>
#include <QTreeView>

class TestScrollAreaAccessible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ScrollAreaAccessible::install(); }

    // A reader holding the count from before a bar hid asks for a child that
    // is gone: it gets none, and what is there still reads back by index.
    void childrenFollowTheBars()
    {
        QScrollArea area;
        auto *content = new QLabel(QStringLiteral(u"متن"));
        content->setMinimumSize(2000, 2000);
        area.setWidget(content);
        area.resize(200, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&area);
        QVERIFY(face);
        QVERIFY(dynamic_cast<ScrollAreaAccessible *>(face));
        QCOMPARE(face->role(), QAccessible::Client);
        const int withBars = face->childCount();
        QCOMPARE(withBars, 3); // viewport and two bars
        QCOMPARE(face->child(0)->object(), area.viewport());
        QCOMPARE(face->child(2)->object(), area.verticalScrollBar()->parentWidget());

        content->setMinimumSize(10, 10);
        area.setWidgetResizable(true);
        QTRY_VERIFY(!area.verticalScrollBar()->isVisible());
        QCOMPARE(face->childCount(), 1);
        for (const int gone : {withBars - 1, withBars, -1})
            QVERIFY2(!face->child(gone), qPrintable(QString::number(gone)));
        QAccessibleInterface *viewport = face->child(0);
        QCOMPARE(face->indexOfChild(viewport), 0);
        QCOMPARE(viewport->parent(), face);
        QCOMPARE(face->indexOfChild(nullptr), -1);
    }

    // The pages of a tool box sit in scroll areas of the toolkit's making.
    void toolBoxPagesAreCovered()
    {
        QToolBox box;
        box.addItem(new QLabel(QStringLiteral(u"یک")), QStringLiteral(u"یک"));
        auto *page = box.widget(0);
        auto *area = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
        QVERIFY(area);
        QVERIFY(dynamic_cast<ScrollAreaAccessible *>(QAccessible::queryAccessibleInterface(area)));
    }

    // Views that read as text or as a table keep the toolkit's interfaces.
    void richViewsKeepTheirOwn()
    {
        QTextBrowser text;
        QTreeView tree;
        QAccessibleInterface *textFace = QAccessible::queryAccessibleInterface(&text);
        QAccessibleInterface *treeFace = QAccessible::queryAccessibleInterface(&tree);
        QVERIFY(textFace && textFace->textInterface());
        QVERIFY(!dynamic_cast<ScrollAreaAccessible *>(textFace));
        QVERIFY(treeFace && treeFace->tableInterface());
    }
};

QTEST_MAIN(TestScrollAreaAccessible)
#include "TestScrollAreaAccessible.moc"
