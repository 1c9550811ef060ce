#include "tree/MyBooksWindow.h"

#include "store/LibraryAccess.h"
#include "tree/DBModel.h"
#include "tree/DbTreeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

MyBooksWindow::MyBooksWindow(LibraryAccess *library, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("کتاب‌های من"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(420, 460);

    model = new DBModel(library, this, DBModel::Root::UserBooks);
    tree = new DbTreeView(library, this, model, DbTreeView::Configuration::UserBooks);
    connect(library, &LibraryAccess::itemsChanged, this, &MyBooksWindow::itemsChanged);

    auto *guide = new QLabel(QStringLiteral(
        "برای افزودن متن یا پوشه، جابه‌جایی، ادغام، ترتیب و حذف همیشگی، روی کتاب‌ها کلیک راست کنید. "
        "برای تغییر نام، روی نام دوبار کلیک کنید."));
    guide->setWordWrap(true);
    auto *close = new QPushButton(QStringLiteral("بستن"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(close);
    buttons->addStretch();

    // A widget of its own holds the find bar, so the bar outlives the tree,
    // which looks at it as it goes.
    auto *find = new QWidget(this);
    find->setLayout(tree->findBar);
    tree->findBar->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(guide);
    layout->addWidget(find);
    layout->addWidget(tree);
    layout->addLayout(buttons);
    // The next and previous pictures are not among the resources: show their names.
    tree->findToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tree->findToolBar->show();

    if (const QModelIndex books = model->userBooksRow(); books.isValid()) {
        tree->expand(books);
        tree->setCurrentIndex(books);
    }
}
