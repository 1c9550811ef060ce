#include "online/ContentSourcesDialog.h"

#include "online/ContentSources.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString AnsweredMark = QString::fromUtf8("آخرین پاسخ از این‌جا: %1");

} // namespace

ContentSourcesDialog::ContentSourcesDialog(ContentSources *sources, QWidget *parent)
    : QDialog(parent)
    , sources(sources)
{
    setObjectName(QStringLiteral("contentSourcesDialog"));
    setWindowTitle(QString::fromUtf8("منبع به روز رسانی"));
    // The page's interface size reaches the window too.
    setAttribute(Qt::WA_WindowPropagation);
    auto *layout = new QVBoxLayout(this);

    auto *intro = new QLabel(QString::fromUtf8(
        "فهرست‌ها و فایل‌ها از نخستین نشانی‌ای گرفته می‌شوند که پاسخ دهد، به همین ترتیب؛ نشانی‌ای که آخرین بار "
        "پاسخ داد نخست آزموده می‌شود. هر رونوشتی از پوشه‌ی سرور به کار می‌آید: درستی فهرست‌ها و فایل‌ها با "
        "امضای ناشر تأیید می‌شود، هر جا که باشند."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    list = new QListWidget;
    list->setObjectName(QStringLiteral("sourceList"));
    list->setAccessibleName(QString::fromUtf8("نشانی‌های منبع به روز رسانی"));
    layout->addWidget(list);

    listsFrom = new QLabel;
    listsFrom->setObjectName(QStringLiteral("listsFromLabel"));
    listsFrom->setWordWrap(true);
    listsFrom->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(listsFrom);

    auto *row = new QHBoxLayout;
    address = new QLineEdit;
    address->setObjectName(QStringLiteral("sourceAddress"));
    address->setAccessibleName(QString::fromUtf8("نشانی تازه"));
    address->setPlaceholderText(QStringLiteral("https://"));
    // An address reads left to right inside the right-to-left window.
    address->setLayoutDirection(Qt::LeftToRight);
    auto *addButton = new QPushButton(QString::fromUtf8("افزودن"));
    addButton->setObjectName(QStringLiteral("addSourceButton"));
    // Enter adds what was typed, and only once.
    addButton->setDefault(true);
    removeButton = new QPushButton(QString::fromUtf8("حذف"));
    removeButton->setObjectName(QStringLiteral("removeSourceButton"));
    removeButton->setAccessibleName(QString::fromUtf8("حذف نشانی انتخاب‌شده"));
    removeButton->setAutoDefault(false);
    row->addWidget(address, 1);
    row->addWidget(addButton);
    row->addWidget(removeButton);
    layout->addLayout(row);

    problem = new QLabel;
    problem->setObjectName(QStringLiteral("sourceProblem"));
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(addButton, &QPushButton::clicked, this, &ContentSourcesDialog::addAddress);
    connect(removeButton, &QPushButton::clicked, this, &ContentSourcesDialog::removeAddress);
    connect(list, &QListWidget::currentRowChanged, this,
            [this](int row) { removeButton->setEnabled(row >= 0 && list->count() > 1); });
    connect(sources, &ContentSources::changed, this, &ContentSourcesDialog::showSources);
    showSources();
    resize(560, sizeHint().height());
}

void ContentSourcesDialog::showSources()
{
    const QString current = list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString();
    list->clear();
    const ContentSource answered = sources->lastAnswered();
    const QStringList addresses = sources->addresses();
    for (const QString &each : addresses) {
        const bool last = answered.isValid() && !answered.isFolder() && answered.location == each;
        // The address as one island: the Persian note before it keeps its place.
        auto *item = new QListWidgetItem(last ? AnsweredMark.arg(QChar(0x2068) + each + QChar(0x2069)) : each, list);
        item->setData(Qt::UserRole, each);
        if (last) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        if (each == current)
            list->setCurrentItem(item);
    }
    const ContentSource lists = sources->listsSource();
    listsFrom->setVisible(lists.isValid());
    if (lists.isValid())
        listsFrom->setText(
            (lists.isFolder()
                 ? QString::fromUtf8(
                     "فهرست‌های کنونی از پوشه‌ی %1 آمده‌اند؛ فایل‌هایشان هم از آن گرفته می‌شوند.")
                 : QString::fromUtf8(
                     "فهرست‌های کنونی از %1 آمده‌اند؛ فایل‌هایشان نخست از آن گرفته می‌شوند."))
                .arg(QChar(0x2068) + lists.location + QChar(0x2069)));
    removeButton->setEnabled(list->currentRow() >= 0 && list->count() > 1);
}

void ContentSourcesDialog::addAddress()
{
    QString why;
    if (!sources->add(address->text(), &why)) {
        problem->setText(why);
        problem->show();
        return;
    }
    problem->hide();
    address->clear();
    list->setCurrentRow(list->count() - 1);
}

void ContentSourcesDialog::removeAddress()
{
    const QListWidgetItem *item = list->currentItem();
    if (item)
        sources->remove(item->data(Qt::UserRole).toString());
}
