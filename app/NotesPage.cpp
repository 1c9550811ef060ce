#include "app/NotesPage.h"

#include "app/NoteDialog.h"
#include "app/NoteFinder.h"
#include "app/PaneMarks.h"
#include "resources/MessageBox.h"
#include "resources/Theme.h"
#include "store/DisplayText.h"
#include "store/LibraryAccess.h"
#include "store/NotesStore.h"
#include "store/TextReference.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each line of a row is cut to this.
constexpr int LineLength = 90;

QString line(const QString &text)
{
    const QString flat = text.simplified();
    return flat.size() > LineLength ? flat.left(LineLength) + QStringLiteral("…") : flat;
}

QIcon colourIcon(StudyNote::Colour colour)
{
    QPixmap square(14, 14);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setPen(Theme::colour(ThemeColour::Border));
    const QColor fill = PaneMarks::colourOf(colour);
    painter.setBrush(fill.isValid() ? fill : Theme::colour(ThemeColour::Base));
    painter.drawRect(square.rect().adjusted(0, 0, -1, -1));
    if (!fill.isValid()) {
        painter.setPen(Theme::colour(ThemeColour::Link));
        painter.drawLine(3, 10, 10, 10);
    }
    return QIcon(square);
}

} // namespace

NotesPage::NotesPage(NotesStore *notes, LibraryAccess *library, NoteFinder *finder, QWidget *parent)
    : QWidget(parent)
    , notes(notes)
    , library(library)
    , finder(finder)
{
    setObjectName(QStringLiteral("pageNotes"));
    auto *layout = new QVBoxLayout(this);
    rows = new QListWidget(this);
    rows->setObjectName(QStringLiteral("notesList"));
    rows->setAccessibleName(QStringLiteral(u"یادداشت‌ها"));
    rows->setAccessibleDescription(QStringLiteral(
        u"برای رفتن به واژه‌های یادداشت آن را انتخاب کنید و Enter بزنید"));
    rows->setWordWrap(true);
    rows->setTextElideMode(Qt::ElideMiddle);
    rows->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(rows, 1);

    auto *edit = new QAction(QStringLiteral(u"ویرایش یادداشت…"), this);
    edit->setObjectName(QStringLiteral("editNoteAct"));
    auto *remove = new QAction(QStringLiteral(u"حذف یادداشت"), this);
    remove->setObjectName(QStringLiteral("removeNoteAct"));
    rows->addActions({edit, remove});
    connect(edit, &QAction::triggered, this, &NotesPage::editCurrent);
    connect(remove, &QAction::triggered, this, &NotesPage::removeCurrent);

    buttonRow = new QWidget(this);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QAction *action : {edit, remove}) {
        auto *button = new QToolButton(buttonRow);
        button->setObjectName(action->objectName() + QLatin1String("Button"));
        button->setDefaultAction(action);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addWidget(buttonRow);

    connect(rows, &QListWidget::itemClicked, this, &NotesPage::openRow);
    connect(rows, &QListWidget::itemActivated, this, &NotesPage::openRow);
    connect(notes, &NotesStore::changed, this, &NotesPage::refill);
    connect(library, &LibraryAccess::itemsChanged, this, &NotesPage::refill);
    connect(Theme::instance(), &Theme::changed, this, &NotesPage::refill);
    refill();
}

QString NotesPage::lostText()
{
    return QStringLiteral(u"(متن این یادداشت پیدا نشد)");
}

void NotesPage::addActions(const QList<QAction *> &actions)
{
    // A row of their own: the dock is narrow.
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QAction *action : actions) {
        auto *button = new QToolButton(row);
        button->setObjectName(action->objectName() + QLatin1String("Button"));
        button->setDefaultAction(action);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    this->layout()->addWidget(row);
}

StudyNote NotesPage::noteAt(int row) const
{
    return row >= 0 && row < listed.size() ? listed.at(row) : StudyNote();
}

bool NotesPage::isLost(int row) const
{
    const QListWidgetItem *shown = rows->item(row);
    return shown && shown->data(Qt::UserRole).toBool();
}

void NotesPage::refill()
{
    const int current = rows->currentRow();
    rows->clear();
    listed = notes->all();
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    for (const StudyNote &note : std::as_const(listed)) {
        const bool lost = !finder->found(note);
        const QString reference = library->isText(note.textId) ? TextReference::of(library, note.textId)
                                                               : note.reference;
        QStringList parts{QStringLiteral(u"«%1»").arg(line(note.anchor.quote))};
        if (!note.note.isEmpty())
            parts.append(line(note.note));
        parts.append(DisplayText::shortLabel(reference) + QStringLiteral(u"، ")
                     + persian.toString(note.created.toLocalTime(), QStringLiteral("yyyy/MM/dd")));
        if (lost)
            parts.append(lostText());
        auto *row = new QListWidgetItem(colourIcon(note.colour), parts.join(QLatin1Char('\n')), rows);
        QString tip = reference;
        if (!note.note.isEmpty())
            tip += QLatin1Char('\n') + note.note.left(1000);
        row->setToolTip(tip);
        row->setData(Qt::UserRole, lost);
        if (lost)
            row->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    }
    rows->setCurrentRow(std::min(current, rows->count() - 1));
}

void NotesPage::openRow(QListWidgetItem *item)
{
    const int at = rows->row(item);
    if (at < 0 || at >= listed.size())
        return;
    emit openRequested(listed.at(at));
}

void NotesPage::editCurrent()
{
    StudyNote note = noteAt(rows->currentRow());
    if (note.row <= 0)
        return;
    NoteDialog dialog(note.anchor.quote, note.note, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    note.note = dialog.note();
    notes->update(note);
}

void NotesPage::removeCurrent()
{
    const StudyNote note = noteAt(rows->currentRow());
    if (note.row <= 0)
        return;
    if (!MessageBox::askWarning(
            this, QStringLiteral(u"حذف یادداشت"),
            QStringLiteral(
                u"یادداشت و برجستهٔ «%1» حذف شود؟ این کار برگشت‌پذیر نیست.")
                .arg(line(note.anchor.quote))))
        return;
    notes->remove(note.row);
}
