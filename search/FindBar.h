#pragma once

#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;
class FindMarks;

// A bar above a text pane that finds words in the text shown, folded as
// the library search folds them: every match is marked, the current one
// apart, and the count says which of how many it is («۳ از ۱۲»). Enter goes
// to the next match and Shift+Enter to the previous one, Escape closes the
// bar; the window gives F3 and Shift+F3 the same steps while the bar is open.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    // Finds in `pane`, which stays the caller's; the bar starts closed.
    explicit FindBar(QTextEdit *pane, QWidget *parent = nullptr);
    ~FindBar() override;

    bool isOpen() const { return !isHidden(); }
    // The matches in the text now, and the current one (0 based; -1 for none).
    int matchCount() const { return int(matches.size()); }
    int currentMatch() const { return current; }
    // What the count says: «۳ از ۱۲», «یافت نشد», or nothing for an empty box.
    QString countText() const;
    // The runs marked in the pane as (position, length), in order; none
    // while the bar is closed. Other marks over the text leave them visible.
    QList<QPair<int, int>> markedRuns() const;

    // `n` in Persian digits.
    static QString persianNumber(int n);

public slots:
    // Shows the bar with the focus in its box, its text selected, and finds
    // the box's text again.
    void open();
    // Hides the bar, takes the marks off and gives the focus to the pane.
    void close();
    void next();
    void previous();
    // The pane shows another text: the bar finds in it anew.
    void textReplaced();

signals:
    // Other words are marked, or none.
    void marksChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Match
    {
        int position;
        int length;
    };
    // Matches the box's text in the pane's text again, keeping the current
    // match near where it was.
    void find();
    void step(int by);
    void showCurrent();

    QTextEdit *pane;
    QLineEdit *box;
    QLabel *count;
    QToolButton *nextButton;
    QToolButton *previousButton;
    QToolButton *closeButton;
    // Owned by the pane's document, which may go first.
    QPointer<FindMarks> marks;
    QList<QRegularExpression> expressions;
    QList<Match> matches;
    int current = -1;
};
