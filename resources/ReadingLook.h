#pragma once

#include "resources/ReadingStyle.h"
#include "resources/ThemeColours.h"

#include <QObject>

class QTextEdit;

// The look of one reading pane: the reader's face, line spacing and
// alignment, and the colours a stored text gives itself fitted to the theme
// in use. It follows every text the pane is given and every change of
// theme; the pane keeps its own zoom.
class ReadingLook : public QObject
{
    Q_OBJECT

public:
    // Owned by `pane`.
    explicit ReadingLook(QTextEdit *pane);

    ReadingStyle style() const { return current; }
    void setStyle(const ReadingStyle &style);

    // The look of the pane `pane`, or null when it has none.
    static ReadingLook *of(const QTextEdit *pane);

private:
    void textChanged(int position, int removed, int added);
    void themeChanged(ThemeId theme);
    // Spacing and colours of the paragraphs from `from` to `to` (-1: to the end).
    void fitParagraphs(int from, int to);

    QTextEdit *pane;
    ReadingStyle current;
    bool fitting = false;
};
