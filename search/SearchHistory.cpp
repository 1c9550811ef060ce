#include "search/SearchHistory.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QStyle>

SearchHistory::SearchHistory(QLineEdit *box)
    : QObject(box)
    , box(box)
    , model(new QStringListModel(this))
    , dropDown(new QMenu(box))
{
    setObjectName(QStringLiteral("searchHistory"));
    auto *completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    box->setCompleter(completer);

    dropDown->setObjectName(QStringLiteral("searchHistoryMenu"));
    clearAct = new QAction(QStringLiteral(u"پاک کردن تاریخچه"), this);
    clearAct->setObjectName(QStringLiteral("clearSearchHistoryAct"));
    connect(clearAct, &QAction::triggered, this, &SearchHistory::clear);
    openAct = new QAction(box->style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral(u"جستجوهای پیشین"), this);
    openAct->setObjectName(QStringLiteral("searchHistoryAct"));
    openAct->setToolTip(QStringLiteral(u"جستجوهای پیشین (↓)"));
    connect(openAct, &QAction::triggered, this, &SearchHistory::showMenu);
    // At the end of the box: on its left in a right-to-left window.
    box->addAction(openAct, QLineEdit::TrailingPosition);
    box->installEventFilter(this);
    refillMenu();
}

void SearchHistory::setEntries(const QStringList &entries)
{
    list.clear();
    for (const QString &entry : entries) {
        const QString query = entry.trimmed();
        if (!query.isEmpty() && query.size() <= MaxLength && !list.contains(query) && list.size() < MaxEntries)
            list.append(query);
    }
    model->setStringList(list);
    refillMenu();
}

void SearchHistory::add(const QString &entry)
{
    const QString query = entry.trimmed();
    if (query.isEmpty() || query.size() > MaxLength || (!list.isEmpty() && list.first() == query))
        return;
    list.removeAll(query);
    list.prepend(query);
    while (list.size() > MaxEntries)
        list.removeLast();
    model->setStringList(list);
    refillMenu();
    emit changed();
}

void SearchHistory::clear()
{
    if (list.isEmpty())
        return;
    list.clear();
    model->setStringList(list);
    refillMenu();
    emit changed();
}

void SearchHistory::refillMenu()
{
    dropDown->clear();
    for (const QString &query : std::as_const(list)) {
        // An "&" in a search is a letter, not a mnemonic.
        QAction *entry = dropDown->addAction(QString(query).replace(QLatin1Char('&'), QLatin1String("&&")));
        connect(entry, &QAction::triggered, this, [this, query] {
            box->setText(query);
            emit chosen(query);
        });
    }
    if (list.isEmpty()) {
        QAction *none = dropDown->addAction(QStringLiteral(u"(هنوز جستجویی نشده است)"));
        none->setEnabled(false);
    }
    dropDown->addSeparator();
    dropDown->addAction(clearAct);
    clearAct->setEnabled(!list.isEmpty());
}

void SearchHistory::showMenu()
{
    dropDown->popup(box->mapToGlobal(QPoint(0, box->height())));
}

bool SearchHistory::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow down opens the drop-down, as on a combo box, unless the
    // completer's list is open.
    if (watched == box && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool open = box->completer() && box->completer()->popup() && box->completer()->popup()->isVisible();
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if (!open && key->key() == Qt::Key_Down && (held == Qt::NoModifier || held == Qt::AltModifier)) {
            showMenu();
            return true;
        }
    }
    return false;
}
