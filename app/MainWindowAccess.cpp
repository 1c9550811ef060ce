// What makes the main window usable without the screen and without the
// mouse: names a screen reader says, keys for what only a click did,
// announcements, and reading the text in front aloud.

#include "app/MainWindow.h"

#include "app/ReadAloud.h"
#include "online/RowDescription.h"
#include "resources/Announcer.h"
#include "tree/DbTreeView.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>

#include <functional>

namespace {

// Return and Enter typed in a view do what a click on its current row does.
// Not its activated(): a double click sends that after the click's own.
class EnterOpens : public QObject
{
public:
    EnterOpens(QWidget *view, std::function<void()> open)
        : QObject(view)
        , open(std::move(open))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        open();
        return true;
    }

private:
    std::function<void()> open;
};

void openOnEnter(QWidget *view, std::function<void()> open)
{
    new EnterOpens(view, std::move(open));
}

} // namespace

void MainWindow::setUpAccessibility()
{
    treeView->setAccessibleName(QStringLiteral(u"درخت کتابخانه"));
    treeView->setAccessibleDescription(QStringLiteral(u"برای خواندن مطلب آن را انتخاب کنید و Enter بزنید"));
    // The tool box's captions take no focus of their own, and each page
    // sits in a scroll area that takes it for nothing: the keyboard goes to
    // the captions (Space opens one) and from there into the page.
    const QList<QAbstractButton *> captions = ui->toolBox->findChildren<QAbstractButton *>(
        QStringLiteral("qt_toolbox_toolboxbutton"), Qt::FindDirectChildrenOnly);
    for (QAbstractButton *caption : captions)
        caption->setFocusPolicy(Qt::StrongFocus);
    for (int page = 0; page < ui->toolBox->count(); ++page) {
        QWidget *content = ui->toolBox->widget(page);
        content->setAccessibleName(ui->toolBox->itemText(page));
        for (QWidget *holder = content->parentWidget(); holder && holder != ui->toolBox;
             holder = holder->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(holder)) {
                area->setFocusPolicy(Qt::NoFocus);
                area->setAccessibleName(ui->toolBox->itemText(page));
            }
        }
    }
    // The tab bar's scroll arrows, shown when the tabs do not fit, carry
    // the toolkit's English names and would take the focus for what the
    // tab bar's own arrow keys do.
    const QList<QToolButton *> arrows = ui->tabWidget->tabBar()->findChildren<QToolButton *>();
    for (QToolButton *arrow : arrows) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAccessibleName(arrow->arrowType() == Qt::LeftArrow
                                     ? QStringLiteral(u"برگه‌های سمت چپ")
                                     : QStringLiteral(u"برگه‌های سمت راست"));
    }
    RowDescription::follow(ui->treeWidgetUpdate, RowDescription::updateRow);
    RowDescription::follow(ui->treeWidgetWeblog, RowDescription::weblogRow);

    openOnEnter(ui->listWidget, [this] {
        if (QListWidgetItem *tile = ui->listWidget->currentItem())
            on_listWidget_itemClicked(tile);
    });
    openOnEnter(ui->tableView, [this] {
        const QModelIndex hit = ui->tableView->currentIndex();
        if (hit.isValid())
            on_tableView_clicked(hit);
    });
    openOnEnter(ui->treeWidgetWeblog, [this] { on_treeWidgetWeblog_clicked(ui->treeWidgetWeblog->currentIndex()); });
    auto *closeViewer = new QShortcut(QKeySequence::Close, this);
    connect(closeViewer, &QShortcut::activated, this,
            [this] { on_tabWidget_tabCloseRequested(ui->tabWidget->currentIndex()); });

    // setupUi connected the flows' own slots first, so these run once a
    // flow has returned: the end of a refresh or a download.
    connect(ui->pushButtonUpdate, &QAbstractButton::clicked, this,
            [this] { announceStatus(QStringLiteral(u"به روز رسانی لیست به پایان رسید")); });
    connect(ui->pushButtonDownPic, &QAbstractButton::clicked, this,
            [this] { announceStatus(QStringLiteral(u"دانلود به پایان رسید")); });
}

void MainWindow::setUpReadAloud()
{
    readAloud = new ReadAloud(this);
    readAloudAct = new QAction(QStringLiteral(u"خواندن با صدا"), this);
    readAloudAct->setObjectName(QStringLiteral("readAloudAct"));
    readAloudAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    readAloudAct->setShortcutContext(Qt::WindowShortcut);
    stopReadingAct = new QAction(QStringLiteral(u"توقف خواندن"), this);
    stopReadingAct->setObjectName(QStringLiteral("stopReadingAct"));
    stopReadingAct->setShortcut(QKeySequence(Qt::Key_Escape));
    stopReadingAct->setShortcutContext(Qt::WindowShortcut);
    // Enabled only while reading, so that Escape keeps its other uses.
    stopReadingAct->setEnabled(false);
    addAction(readAloudAct);
    addAction(stopReadingAct);

    auto *bar = new QWidget(ui->tab_2);
    bar->setObjectName(QStringLiteral("readAloudBar"));
    bar->setAccessibleName(QStringLiteral(u"خواندن متن با صدا"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    for (QAction *action : {readAloudAct, stopReadingAct}) {
        auto *button = new QToolButton(bar);
        button->setObjectName(action->objectName() + QLatin1String("Button"));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(button);
    }
    row->addStretch(1);
    ui->verticalLayout_5->insertWidget(0, bar);

    // One key reads, pauses and goes on.
    connect(readAloudAct, &QAction::triggered, this, [this] {
        switch (readAloud->state()) {
        case ReadAloud::State::Idle: readAloud->read(frontText().pane); break;
        case ReadAloud::State::Speaking: readAloud->pause(); break;
        case ReadAloud::State::Paused: readAloud->resume(); break;
        }
    });
    connect(stopReadingAct, &QAction::triggered, readAloud, &ReadAloud::stop);
    connect(readAloud, &ReadAloud::stateChanged, this, [this](ReadAloud::State state) {
        switch (state) {
        case ReadAloud::State::Idle: readAloudAct->setText(QStringLiteral(u"خواندن با صدا")); break;
        case ReadAloud::State::Speaking: readAloudAct->setText(QStringLiteral(u"مکث")); break;
        case ReadAloud::State::Paused: readAloudAct->setText(QStringLiteral(u"ادامه خواندن")); break;
        }
        stopReadingAct->setEnabled(state != ReadAloud::State::Idle);
    });
    connect(readAloud, &ReadAloud::message, this, &MainWindow::announceStatus);
}

void MainWindow::announceStatus(const QString &text)
{
    statusBar()->showMessage(text, 15000);
    Announcer::announce(statusBar(), text);
}
