#include "app/NoteActions.h"

#include "app/NoteDialog.h"
#include "app/OutputFile.h"
#include "app/PaneMarks.h"
#include "app/WindowAction.h"
#include "resources/MessageBox.h"
#include "store/LibraryAccess.h"
#include "store/NotesStore.h"
#include "store/TextReference.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

const QString notesTitle = QStringLiteral(u"یادداشت‌ها");
const QString exportTitle = QStringLiteral(u"خروجی یادداشت‌ها");
const QString importTitle = QStringLiteral(u"ورود یادداشت‌ها");
const QString nothingSelected = QStringLiteral(u"نخست واژه‌هایی از متن را برگزینید.");
const QString notKept = QStringLiteral(
    u"یادداشت‌ها این بار نگه داشته نمی‌شوند؛ پیام آغاز برنامه علت را گفت.");

struct ColourEntry
{
    StudyNote::Colour colour;
    const char *name;
    const char16_t *text;
};
const ColourEntry colourEntries[] = {
    {StudyNote::Colour::Yellow, "highlightYellowAct", u"زرد"},
    {StudyNote::Colour::Green, "highlightGreenAct", u"سبز"},
    {StudyNote::Colour::Blue, "highlightBlueAct", u"آبی"},
    {StudyNote::Colour::Pink, "highlightPinkAct", u"صورتی"},
};

QString persianNumber(int number)
{
    return QLocale(QLocale::Persian, QLocale::Iran).toString(number);
}

QIcon swatch(StudyNote::Colour colour)
{
    QPixmap square(16, 16);
    square.fill(PaneMarks::colourOf(colour));
    return QIcon(square);
}

} // namespace

NoteActions::NoteActions(QWidget *window, NotesStore *notes, LibraryAccess *library, Hooks hooks)
    : QObject(window)
    , window(window)
    , notes(notes)
    , library(library)
    , hooks(std::move(hooks))
{
    highlightAct = WindowAction::make(window, QStringLiteral("highlightAct"), QStringLiteral(u"برجسته کردن"),
                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)});
    highlightAct->setToolTip(QStringLiteral(u"برجسته کردن واژه‌های برگزیده (Ctrl+Shift+H)"));
    connect(highlightAct, &QAction::triggered, this, [this] { highlight(target(), lastColour); });
    colours = new QMenu(QStringLiteral(u"برجسته کردن"), window);
    colours->setObjectName(QStringLiteral("highlightMenu"));
    for (const ColourEntry &entry : colourEntries) {
        auto *action = new QAction(QString::fromUtf16(entry.text), this);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setIcon(swatch(entry.colour));
        connect(action, &QAction::triggered, this, [this, colour = entry.colour] { highlight(target(), colour); });
        colours->addAction(action);
        colourActs.append(action);
    }
    highlightAct->setMenu(colours);
    noteAct = WindowAction::make(window, QStringLiteral("noteAct"), QStringLiteral(u"یادداشت…"), {});
    noteAct->setToolTip(QStringLiteral(u"نوشتن یادداشت بر واژه‌های برگزیده"));
    connect(noteAct, &QAction::triggered, this, [this] { writeNote(target()); });
    removeAct = new QAction(QStringLiteral(u"برداشتن برجسته و یادداشت"), this);
    removeAct->setObjectName(QStringLiteral("removeHighlightAct"));
    connect(removeAct, &QAction::triggered, this, [this] { removeMark(target()); });
    copyAct = WindowAction::make(window, QStringLiteral("copyWithReferenceAct"), QStringLiteral(u"رونوشت با نشانی"),
                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)});
    connect(copyAct, &QAction::triggered, this, [this] { copyWithReference(target()); });
    exportAct = WindowAction::make(window, QStringLiteral("exportNotesAct"),
                                   QStringLiteral(u"خروجی یادداشت‌ها…"), {});
    connect(exportAct, &QAction::triggered, this, &NoteActions::exportWithDialog);
    importAct = WindowAction::make(window, QStringLiteral("importNotesAct"),
                                   QStringLiteral(u"ورود یادداشت‌ها…"), {});
    connect(importAct, &QAction::triggered, this, &NoteActions::importWithDialog);
    // The swatches follow the theme.
    connect(colours, &QMenu::aboutToShow, this, [this] {
        for (int k = 0; k < colourActs.size(); ++k)
            colourActs.at(k)->setIcon(swatch(colourEntries[k].colour));
    });
}

QAction *NoteActions::colourAction(StudyNote::Colour colour) const
{
    for (int k = 0; k < colourActs.size(); ++k) {
        if (colourEntries[k].colour == colour)
            return colourActs.at(k);
    }
    return nullptr;
}

void NoteActions::addPane(PaneMarks *marks)
{
    QTextEdit *pane = marks->pane();
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this, [this, marks](const QPoint &at) { showMenu(marks, at); });
}

PaneMarks *NoteActions::target() const
{
    return menuPane ? menuPane : hooks.front();
}

void NoteActions::showMenu(PaneMarks *marks, const QPoint &at)
{
    QTextEdit *pane = marks->pane();
    const QPoint inDocument = at + QPoint(pane->horizontalScrollBar()->value(), pane->verticalScrollBar()->value());
    std::unique_ptr<QMenu> menu(pane->createStandardContextMenu(inDocument));
    menu->addSeparator();
    menu->addMenu(colours);
    menu->addAction(noteAct);
    menu->addAction(copyAct);
    menuPosition = pane->cursorForPosition(at).position();
    if (marks->at(menuPosition)
        || (pane->textCursor().hasSelection()
            && marks->overlapping(pane->textCursor().selectionStart(), pane->textCursor().selectionEnd())))
        menu->addAction(removeAct);
    menuPane = marks;
    menu->exec(pane->viewport()->mapToGlobal(at));
    menuPane = nullptr;
    menuPosition = -1;
}

bool NoteActions::selection(PaneMarks *marks, int *start, int *end) const
{
    const QTextCursor cursor = marks->pane()->textCursor();
    if (!cursor.hasSelection())
        return false;
    const QString plain = marks->pane()->document()->toPlainText();
    int from = cursor.selectionStart();
    int to = std::min(cursor.selectionEnd(), int(plain.size()));
    while (from < to && plain.at(from).isSpace())
        ++from;
    while (to > from && plain.at(to - 1).isSpace())
        --to;
    if (to <= from)
        return false;
    *start = from;
    *end = to;
    return true;
}

StudyNote NoteActions::noteOnSelection(PaneMarks *marks, int start, int end) const
{
    StudyNote note;
    note.textId = marks->textId();
    note.anchor = TextAnchor::around(marks->pane()->document()->toPlainText(), start, end);
    note.reference = TextReference::of(library, note.textId).left(StudyNote::MaxReference);
    return note;
}

bool NoteActions::highlight(PaneMarks *marks, StudyNote::Colour colour)
{
    if (!marks || marks->textId().isEmpty())
        return false;
    int start = 0;
    int end = 0;
    if (!selection(marks, &start, &end)) {
        emit message(nothingSelected);
        return false;
    }
    if (!notes->isOpen()) {
        emit message(notKept);
        return false;
    }
    lastColour = colour;
    // The same words again take the new colour.
    for (const PaneMarks::Shown &shown : marks->shown()) {
        if (shown.start == start && shown.end == end) {
            StudyNote note = shown.note;
            note.colour = colour;
            return notes->update(note);
        }
    }
    StudyNote note = noteOnSelection(marks, start, end);
    note.colour = colour;
    return notes->add(note);
}

bool NoteActions::writeNote(PaneMarks *marks)
{
    if (!marks || marks->textId().isEmpty())
        return false;
    if (!notes->isOpen()) {
        emit message(notKept);
        return false;
    }
    int start = 0;
    int end = 0;
    const bool selected = selection(marks, &start, &end);
    const int position = menuPosition >= 0 ? menuPosition : marks->pane()->textCursor().position();
    const std::optional<PaneMarks::Shown> existing = selected ? marks->overlapping(start, end) : marks->at(position);
    if (!existing && !selected) {
        emit message(nothingSelected);
        return false;
    }
    StudyNote note = existing ? existing->note : noteOnSelection(marks, start, end);
    if (!existing)
        note.colour = StudyNote::Colour::None;
    NoteDialog dialog(note.anchor.quote, note.note, window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    note.note = dialog.note();
    if (existing)
        return notes->update(note);
    return !note.note.isEmpty() && notes->add(note);
}

bool NoteActions::removeMark(PaneMarks *marks)
{
    if (!marks)
        return false;
    const QTextCursor cursor = marks->pane()->textCursor();
    const int position = menuPosition >= 0 ? menuPosition : cursor.position();
    std::optional<PaneMarks::Shown> shown = marks->at(position);
    if (!shown && cursor.hasSelection())
        shown = marks->overlapping(cursor.selectionStart(), cursor.selectionEnd());
    if (!shown)
        return false;
    // A note is the reader's own writing: asked before it goes.
    if (!shown->note.note.isEmpty()
        && !MessageBox::askWarning(
            window, QStringLiteral(u"حذف یادداشت"),
            QStringLiteral(
                u"یادداشت این واژه‌ها هم حذف شود؟ این کار برگشت‌پذیر نیست.")))
        return false;
    return notes->remove(shown->note.row);
}

QString NoteActions::referencedText(const QString &words, const QString &reference)
{
    return words + QLatin1Char('\n') + QStringLiteral(u"— ") + reference;
}

QString NoteActions::referencedHtml(const QString &words, const QString &reference)
{
    return QLatin1String("<p dir=\"rtl\">") + words.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))
        + QLatin1String("<br>") + QStringLiteral(u"— ") + reference.toHtmlEscaped() + QLatin1String("</p>");
}

bool NoteActions::copyWithReference(PaneMarks *marks)
{
    if (!marks || marks->textId().isEmpty())
        return false;
    const QTextCursor cursor = marks->pane()->textCursor();
    const QString words = cursor.selection().toPlainText().trimmed();
    if (words.isEmpty()) {
        emit message(nothingSelected);
        return false;
    }
    const QString reference = TextReference::of(library, marks->textId());
    auto *data = new QMimeData;
    data->setText(referencedText(words, reference));
    data->setHtml(referencedHtml(words, reference));
    QApplication::clipboard()->setMimeData(data);
    emit message(QStringLiteral(u"واژه‌ها با نشانی‌شان رونوشت شدند."));
    return true;
}

bool NoteActions::exportTo(const QString &fileName)
{
    const NotesExchange::Format format = NotesExchange::formatOf(fileName);
    if (format == NotesExchange::Format::Unknown) {
        MessageBox::warn(window, exportTitle,
                         QStringLiteral(u"نام پرونده باید به .md، .html یا .json پایان یابد تا شکل آن روشن باشد."));
        return false;
    }
    NotesExchange::Collection all{notes->all(), hooks.bookmarks ? hooks.bookmarks() : QList<StudyNote>()};
    // The names the library gives now; a text that is gone keeps the one it had.
    for (QList<StudyNote> *list : {&all.notes, &all.bookmarks}) {
        for (StudyNote &note : *list) {
            const QString now = TextReference::of(library, note.textId);
            if (!now.isEmpty())
                note.reference = now;
        }
    }
    QString problem = OutputFile::refusal(fileName);
    if (problem.isEmpty())
        problem = OutputFile::write(fileName, NotesExchange::write(all, format, QDateTime::currentDateTimeUtc()));
    if (!problem.isEmpty()) {
        MessageBox::warn(window, exportTitle, QStringLiteral(u"پرونده نوشته نشد: %1").arg(problem));
        return false;
    }
    emit message(QStringLiteral(u"%1 یادداشت و %2 نشانک در «%3» نوشته شد.")
                     .arg(persianNumber(int(all.notes.size())), persianNumber(int(all.bookmarks.size())),
                          QDir::toNativeSeparators(fileName)));
    return true;
}

bool NoteActions::importFrom(const QString &fileName)
{
    // A file from elsewhere: only a plain file, and no larger than ours get.
    const QFileInfo info(fileName);
    QString problem;
    QByteArray bytes;
    if (!info.isFile())
        problem = QStringLiteral(u"پرونده‌ای معمولی نیست");
    else if (info.size() > NotesExchange::MaxFileBytes)
        problem = QStringLiteral(
            u"بزرگ‌تر از آن است که پرونده‌ای از یادداشت‌ها باشد");
    else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            problem = file.errorString();
        else
            bytes = file.read(NotesExchange::MaxFileBytes + 1);
    }
    NotesExchange::Read read;
    if (problem.isEmpty()) {
        read = NotesExchange::readJson(bytes);
        problem = read.error;
    }
    if (problem.isEmpty() && !notes->isOpen() && !read.collection.notes.isEmpty())
        problem = notKept;
    std::optional<NotesStore::Merged> merged;
    if (problem.isEmpty()) {
        merged = notes->merge(read.collection.notes);
        if (!merged)
            problem = notes->lastError();
    }
    if (!problem.isEmpty()) {
        MessageBox::warn(window, importTitle,
                         QStringLiteral(u"یادداشت‌های «%1» خوانده نشد: %2")
                             .arg(QDir::toNativeSeparators(fileName), problem));
        return false;
    }
    const int marks = hooks.addBookmarks ? hooks.addBookmarks(read.collection.bookmarks) : 0;
    QString told
        = QStringLiteral(
              u"%1 یادداشت تازه، %2 یادداشت به‌روزشده و %3 نشانک تازه خوانده شد؛ %4 یادداشت "
              u"از پیش بود.")
              .arg(persianNumber(merged->added), persianNumber(merged->updated), persianNumber(marks),
                   persianNumber(merged->unchanged));
    if (read.skipped > 0)
        told += QStringLiteral(u" %1 مورد درست نبود و کنار گذاشته شد.").arg(persianNumber(read.skipped));
    MessageBox::inform(window, importTitle, told);
    return true;
}

void NoteActions::exportWithDialog()
{
    const QString folder = lastFolder.isEmpty() || !QFileInfo(lastFolder).isDir() ? QDir::homePath() : lastFolder;
    QString filter;
    QString fileName = QFileDialog::getSaveFileName(
        window, exportTitle, folder + QStringLiteral(u"/یادداشت‌ها.md"),
        QStringLiteral("Markdown (*.md);;HTML (*.html);;Web Annotation JSON (*.json)"), &filter);
    if (fileName.isEmpty())
        return;
    if (NotesExchange::formatOf(fileName) == NotesExchange::Format::Unknown) {
        // The ending of the kind chosen, and asked about the name it makes.
        fileName += filter.startsWith(QLatin1String("HTML")) ? QStringLiteral(".html")
            : filter.startsWith(QLatin1String("Web"))        ? QStringLiteral(".json")
                                                             : QStringLiteral(".md");
        const Question replace{
            Question::Kind::Question, exportTitle,
            QStringLiteral(u"پرونده «%1» از پیش هست. جایگزین شود؟").arg(QDir::toNativeSeparators(fileName))};
        if (QFileInfo::exists(fileName) && !MessageBox::ask(window, replace))
            return;
    }
    if (exportTo(fileName) && !OutputFile::isSystemFolder(QFileInfo(fileName).absolutePath()))
        lastFolder = QFileInfo(fileName).absolutePath();
}

void NoteActions::importWithDialog()
{
    const QString folder = lastFolder.isEmpty() || !QFileInfo(lastFolder).isDir() ? QDir::homePath() : lastFolder;
    const QString fileName = QFileDialog::getOpenFileName(window, importTitle, folder,
                                                          QStringLiteral("Web Annotation JSON (*.json)"));
    if (!fileName.isEmpty())
        importFrom(fileName);
}
