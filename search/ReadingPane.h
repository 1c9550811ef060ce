#pragma once

#include <QTextBrowser>

class QWheelEvent;

// A text browser for stored texts, which come from outside. It loads nothing
// but the program's own compiled-in resources, follows no link itself (web
// links go to the desktop's browser, every other link does nothing) and lays
// out every paragraph right to left, whatever the text says. Ctrl with
// the wheel zooms it; the window's keys call zoomBy() and resetZoom().
class ReadingPane : public QTextBrowser
{
    Q_OBJECT

public:
    static constexpr int DefaultPixelSize = 14;
    static constexpr int MinimumPixelSize = 8;
    static constexpr int MaximumPixelSize = 40;
    static constexpr int ZoomStep = 2;
    // The most nested elements and the most elements of a rich text the pane
    // lays out; the layout of deeper or larger markup takes minutes.
    static constexpr int MaxNesting = 100;
    static constexpr int MaxElements = 50000;

    explicit ReadingPane(QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;

    int pixelSize() const;

    // Shows `text` with automatic format detection, as the text browser's
    // own setText does (it hides that one, so every caller of a pane gets
    // this), except that rich text beyond the bounds above is shown as its
    // plain text, with a debug note, and that a text too long to lay out is
    // shown bounded (ShownText), with a note above it.
    void setText(const QString &text);

    // Shows `texts` one after another as paragraphs. A single text is set as
    // it is, taken as rich text when it looks like it; several keep each its
    // own kind.
    void showTexts(const QStringList &texts);

signals:
    // A new text is about to replace the one shown, which is still there.
    void textAboutToChange();

public slots:
    // Changes the text size by `steps` zoom steps, within the bounds.
    void zoomBy(int steps);
    void resetZoom();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    // Plain text, bounded by ShownText.
    void showPlain(const QString &text);
    void openLink(const QUrl &link);
    // Gives the paragraphs of a changed range that are set left to right
    // the right-to-left direction.
    void turnRightToLeft(int position, int removed, int added);
    void setPixelSize(int size);

    // Wheel turns smaller than one notch add up until they make a step.
    int wheelRemainder = 0;
    bool turning = false;
};
