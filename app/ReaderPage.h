#pragma once

#include "store/TextAnchor.h"

#include <QWidget>

#include <memory>

class FindBar;
class LibraryAccess;
class NavigationLine;
class QAbstractItemModel;
class QAction;
class ReadingPane;
namespace Ui {
class ReaderPage;
}

// The reading tab: the stored text chosen last in the pane, the line above
// it with its place in the tree and the steps to the texts beside it, and a
// row of buttons for reading it aloud.
class ReaderPage : public QWidget
{
    Q_OBJECT

public:
    ReaderPage(LibraryAccess *library, QAbstractItemModel *tree, QWidget *parent = nullptr);
    ~ReaderPage() override;

    ReadingPane *pane() const;
    NavigationLine *navigation() const { return line; }
    // The bar above the pane that finds words in the text shown.
    FindBar *findBar() const { return finder; }
    // The stored text shown and its stored name (the whole one, which the
    // tab's label may cut).
    QString shownTextId() const { return shownId; }
    QString shownName() const { return name; }

    // Shows every text of item `id`, the way it is stored, with its place.
    void showStoredText(const QString &id);
    // The same for the text the program opens with, which the line leaves
    // without a place until the reader picks a text.
    void showStartText(const QString &id);
    // Shows a note of the program's own in place of a stored text.
    void showNote(const QString &text);
    // A row of buttons for `actions` above the text.
    void addButtonRow(const QString &objectName, const QString &accessibleName, const QList<QAction *> &actions);

    // Puts the line with the words of `anchor` on top once the pane is shown
    // and its text laid out that far (ReadingPlace).
    void placeAt(const TextAnchor &anchor);
    // The same for a place in pixels, as earlier state files keep it.
    void scrollTo(int pixels);
    // Where the text stands: the first words on screen, or the place still
    // waiting to be reached.
    TextAnchor place() const;
    // Pixels still waiting to be reached, or -1.
    int pendingPixels() const;

signals:
    // A stored text is shown; `name` labels the tab.
    void textShown(const QString &name);
    // The reader chose stored text `id` (not the text the program opens with).
    void opened(const QString &id);

private:
    void display(const QString &id, bool withPlace);

    std::unique_ptr<Ui::ReaderPage> ui;
    LibraryAccess *library;
    NavigationLine *line;
    FindBar *finder;
    QString shownId;
    QString name;
};
