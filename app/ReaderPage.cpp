#include "app/ReaderPage.h"

#include "app/NavigationLine.h"
#include "app/ReadingPlace.h"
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
    emit opened(id);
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
    PendingPlace::of(ui->textBrowser)->clear();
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

void ReaderPage::placeAt(const TextAnchor &anchor)
{
    PendingPlace::of(ui->textBrowser)->set(anchor);
}

void ReaderPage::scrollTo(int pixels)
{
    PendingPlace::of(ui->textBrowser)->setPixels(pixels);
}

TextAnchor ReaderPage::place() const
{
    return PendingPlace::of(ui->textBrowser)->current();
}

int ReaderPage::pendingPixels() const
{
    return PendingPlace::of(ui->textBrowser)->pendingPixels();
}
