#include "app/ReaderPage.h"

#include "app/NavigationLine.h"
#include "search/FindBar.h"
#include "search/ReadingPane.h"
#include "store/LibraryAccess.h"
#include "ui_ReaderPage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

ReaderPage::ReaderPage(LibraryAccess *library, QAbstractItemModel *tree, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ReaderPage>())
    , library(library)
{
    ui->setupUi(this);
    line = new NavigationLine(tree, this);
    ui->verticalLayout_5->insertWidget(0, line);
    finder = new FindBar(ui->textBrowser, this);
    ui->verticalLayout_5->insertWidget(ui->verticalLayout_5->indexOf(ui->textBrowser), finder);

    // A position to reach once the pane is shown and its text laid out far
    // enough: a hidden pane lays out at another width.
    QScrollBar *bar = ui->textBrowser->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &ReaderPage::applyPendingScroll);
    connect(bar, &QScrollBar::actionTriggered, this, [this] { pendingScroll = -1; });
}

ReaderPage::~ReaderPage() = default;

ReadingPane *ReaderPage::pane() const
{
    return ui->textBrowser;
}

// The pane always reads the library's own tables, whatever table a tree
// view shows. The text is taken as rich text when it looks like it.
void ReaderPage::showStoredText(const QString &id)
{
    display(id, true);
}

void ReaderPage::showStartText(const QString &id)
{
    display(id, false);
}

void ReaderPage::display(const QString &id, bool withPlace)
{
    name = library->name(id);
    ui->textBrowser->showTexts(library->itemTexts(id));
    finder->textReplaced();
    shownId = id;
    pendingScroll = -1;
    line->setText(withPlace ? id : QString());
    emit textShown(name);
}

void ReaderPage::showNote(const QString &text)
{
    ui->textBrowser->setPlainText(text);
    finder->textReplaced();
}

void ReaderPage::addButtonRow(const QString &objectName, const QString &accessibleName, const QList<QAction *> &actions)
{
    auto *row = new QWidget(this);
    row->setObjectName(objectName);
    row->setAccessibleName(accessibleName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QAction *action : actions) {
        auto *button = new QToolButton(row);
        button->setObjectName(action->objectName() + QLatin1String("Button"));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    // Below the navigation line, above the find bar and the text.
    ui->verticalLayout_5->insertWidget(ui->verticalLayout_5->indexOf(finder), row);
}

void ReaderPage::scrollTo(int position)
{
    pendingScroll = position;
    applyPendingScroll();
}

int ReaderPage::scrollPosition() const
{
    return pendingScroll >= 0 ? pendingScroll : ui->textBrowser->verticalScrollBar()->value();
}

void ReaderPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyPendingScroll();
}

void ReaderPage::applyPendingScroll()
{
    if (pendingScroll < 0 || !ui->textBrowser->isVisible())
        return;
    // The pane shown for the first time puts its cursor in view: scroll
    // once that is done.
    QTimer::singleShot(0, this, [this] {
        QScrollBar *bar = ui->textBrowser->verticalScrollBar();
        if (pendingScroll < 0 || !ui->textBrowser->isVisible() || bar->maximum() < pendingScroll)
            return;
        bar->setValue(pendingScroll);
        pendingScroll = -1;
    });
}
