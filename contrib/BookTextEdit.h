#pragma once

#include <QTextEdit>

class QMimeData;

// The book form's text box. A paste is taken as plain text. A text with a
// line too long to lay out on every keystroke (a whole book on one line
// takes minutes) is held whole by the box, which then shows only the start
// of each line, read-only: the text can be stored or cancelled, not edited.
class BookTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int MaxLaidOutLine = 10000;
    // How much of each line, and how many lines, a held text shows.
    static constexpr int ShownLineStart = 200;
    static constexpr int ShownLines = 200;

    explicit BookTextEdit(QWidget *parent = nullptr);

    // The whole text, held or in the box.
    QString bookText() const;
    // Puts `text` in the box, or holds it when a line is too long.
    void setBookText(const QString &text);
    bool holdsText() const { return holding; }

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    QString held;
    bool holding = false;
};
