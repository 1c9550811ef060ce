#pragma once

#include "store/TextAnchor.h"

#include <QObject>

class QTextEdit;

// A place in a text kept as the first words on screen rather than as
// pixels, so that a text reopened at another width, size or face shows the
// same paragraph on top. One rule for the reader's position, bookmarks and
// the steps back and forward.
namespace ReadingPlace {

// How many characters from the start of the top line are kept.
inline constexpr int Words = 40;

// The words that begin the first line `pane` shows; empty for an empty text.
TextAnchor firstVisible(const QTextEdit *pane);
// Where the words of `anchor` stand in `pane`'s text now, or -1.
int positionOf(const QTextEdit *pane, const TextAnchor &anchor);
// The same in `plain`, a pane's plain text.
Anchoring::Placement locate(const TextAnchor &anchor, const QString &plain);

} // namespace ReadingPlace

// A place waiting until its pane is on the screen and its text laid out that
// far: a hidden pane lays out at another width. A scroll by the reader or a
// new place drops it. Owned by the pane.
class PendingPlace : public QObject
{
    Q_OBJECT

public:
    static PendingPlace *of(QTextEdit *pane);

    // The line that holds the words of `anchor` is put on top.
    void set(const TextAnchor &anchor);
    // A place in pixels, as state files of earlier versions kept it.
    void setPixels(int pixels);
    void clear();
    bool isPending() const { return !anchor.isEmpty() || pixels >= 0; }
    // The place waiting, else the first words on screen; empty while pixels
    // wait (pendingPixels()).
    TextAnchor current() const;
    int pendingPixels() const { return pixels; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PendingPlace(QTextEdit *pane);
    void applyLater();
    void apply();

    QTextEdit *pane;
    TextAnchor anchor;
    int pixels = -1;
    bool scheduled = false;
};
