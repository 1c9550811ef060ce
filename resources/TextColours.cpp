#include "resources/TextColours.h"

#include "resources/Contrast.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <optional>

namespace TextColours {

namespace {

// Where a format keeps the colour the text gave it: a brush, or 0 for none.
constexpr int StoredForeground = QTextFormat::UserProperty + 0x5300;
constexpr int StoredBackground = QTextFormat::UserProperty + 0x5301;

std::optional<QColor> storedColour(const QTextFormat &format, int store, int own)
{
    if (format.hasProperty(store)) {
        const QVariant kept = format.property(store);
        if (kept.typeId() == QMetaType::QBrush)
            return kept.value<QBrush>().color();
        return std::nullopt;
    }
    if (format.hasProperty(own) && format.brushProperty(own).style() != Qt::NoBrush)
        return format.brushProperty(own).color();
    return std::nullopt;
}

// Records what the text gave the format before its colours change.
void keepStored(QTextFormat &format, int store, int own)
{
    if (format.hasProperty(store))
        return;
    if (format.hasProperty(own) && format.brushProperty(own).style() != Qt::NoBrush)
        format.setProperty(store, format.brushProperty(own));
    else
        format.setProperty(store, 0);
}

QColor leastContrasting(const QColor &colour, const QList<QColor> &grounds)
{
    QColor worst = grounds.value(0);
    for (const QColor &ground : grounds) {
        if (Contrast::ratio(colour, ground) < Contrast::ratio(colour, worst))
            worst = ground;
    }
    return worst;
}

// A ground the text gives itself, fitted: a readable pair the author chose
// stays on a light page; otherwise the theme's text must read on it.
QColor fittedGround(const QColor &background, const std::optional<QColor> &foreground, const Ground &ground)
{
    if (!ground.dark && foreground && Contrast::ratio(*foreground, background) >= WordContrast)
        return background;
    return Contrast::readableOn(background, ground.text, GroundContrast);
}

void restoreFormat(QTextFormat &format, bool withText)
{
    const auto restore = [&format](int store, int own) {
        if (!format.hasProperty(store))
            return;
        const QVariant kept = format.property(store);
        if (kept.typeId() == QMetaType::QBrush)
            format.setProperty(own, kept);
        else
            format.clearProperty(own);
        format.clearProperty(store);
    };
    restore(StoredBackground, QTextFormat::BackgroundBrush);
    if (withText)
        restore(StoredForeground, QTextFormat::ForegroundBrush);
}

// Sets the format's own colours from what it stores and what it stands on;
// true when it changed. Colours that need no change stay as the text gave
// them, with nothing stored.
bool fitFormat(QTextFormat &format, const QList<QColor> &grounds, const Ground &ground, bool withText,
               QColor *ownGround)
{
    const std::optional<QColor> foreground = withText
        ? storedColour(format, StoredForeground, QTextFormat::ForegroundBrush)
        : std::nullopt;
    const std::optional<QColor> background = storedColour(format, StoredBackground, QTextFormat::BackgroundBrush);
    if (!foreground && !background)
        return false;
    QList<QColor> under = grounds;
    std::optional<QColor> fittedBackground;
    if (background) {
        fittedBackground = fittedGround(*background, foreground, ground);
        under = {*fittedBackground};
        if (ownGround)
            *ownGround = *fittedBackground;
    }
    std::optional<QColor> fittedForeground;
    if (foreground) {
        // Against each ground in turn, the least contrasting last.
        QColor fitted = *foreground;
        for (const QColor &colour : std::as_const(under))
            fitted = Contrast::readableOn(fitted, colour, WordContrast);
        fittedForeground = Contrast::readableOn(fitted, leastContrasting(fitted, under), WordContrast);
    }
    const QTextFormat before = format;
    if (fittedBackground == background && fittedForeground == foreground) {
        restoreFormat(format, withText);
        return format != before;
    }
    keepStored(format, StoredBackground, QTextFormat::BackgroundBrush);
    if (fittedBackground)
        format.setProperty(QTextFormat::BackgroundBrush, QBrush(*fittedBackground));
    if (withText) {
        keepStored(format, StoredForeground, QTextFormat::ForegroundBrush);
        if (fittedForeground)
            format.setProperty(QTextFormat::ForegroundBrush, QBrush(*fittedForeground));
    }
    return format != before;
}

bool storesColours(const QTextFormat &format)
{
    return format.hasProperty(StoredBackground) || format.hasProperty(StoredForeground);
}

struct CharChange
{
    int position;
    int length;
    QTextCharFormat format;
};

// The grounds under `block`: the pane's, or those the frames and table
// cells around it give themselves (already fitted).
QList<QColor> groundsOf(const QTextBlock &block, const QList<QColor> &pane)
{
    QTextCursor at(block);
    for (QTextFrame *frame = at.currentFrame(); frame; frame = frame->parentFrame()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            const QTextTableCell cell = table->cellAt(block.position());
            const QBrush brush = cell.format().background();
            if (cell.isValid() && brush.style() != Qt::NoBrush)
                return {brush.color()};
        }
        const QBrush brush = frame->frameFormat().background();
        if (brush.style() != Qt::NoBrush)
            return {brush.color()};
    }
    return pane;
}

void fitFrames(QTextFrame *frame, const Ground &ground)
{
    QTextFrameFormat format = frame->frameFormat();
    if (fitFormat(format, ground.backgrounds, ground, false, nullptr))
        frame->setFrameFormat(format);
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue; // a spanned cell, met at its first row and column
                QTextCharFormat cellFormat = cell.format();
                if (fitFormat(cellFormat, ground.backgrounds, ground, false, nullptr))
                    cell.setFormat(cellFormat);
            }
        }
    }
    const QList<QTextFrame *> children = frame->childFrames();
    for (QTextFrame *child : children)
        fitFrames(child, ground);
}

void restoreFrames(QTextFrame *frame)
{
    QTextFrameFormat format = frame->frameFormat();
    if (storesColours(format)) {
        restoreFormat(format, false);
        frame->setFrameFormat(format);
    }
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat cellFormat = cell.format();
                if (cell.row() == row && cell.column() == column && storesColours(cellFormat)) {
                    restoreFormat(cellFormat, false);
                    cell.setFormat(cellFormat);
                }
            }
        }
    }
    const QList<QTextFrame *> children = frame->childFrames();
    for (QTextFrame *child : children)
        restoreFrames(child);
}

} // namespace

void fit(QTextDocument *document, const Ground &ground, int from, int to)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    fitFrames(document->rootFrame(), ground);
    const int end = to < 0 ? document->characterCount() : to;
    // Only a text with frames or tables of its own needs the walk up from
    // each paragraph.
    QTextFrame *root = document->rootFrame();
    const bool framed = !root->childFrames().isEmpty() || root->frameFormat().background().style() != Qt::NoBrush;
    QList<CharChange> changes;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= end;
         block = block.next()) {
        QList<QColor> grounds = framed ? groundsOf(block, ground.backgrounds) : ground.backgrounds;
        QTextFormat blockFormat = block.blockFormat();
        QColor own;
        if (fitFormat(blockFormat, grounds, ground, false, &own)) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat.toBlockFormat());
        }
        if (own.isValid())
            grounds = {own};
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextFormat format = fragment.charFormat();
            if (fitFormat(format, grounds, ground, true, nullptr))
                changes.append({fragment.position(), fragment.length(), format.toCharFormat()});
        }
    }
    for (const CharChange &change : std::as_const(changes)) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    cursor.endEditBlock();
}

void restoreStored(QTextDocument *document)
{
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    restoreFrames(document->rootFrame());
    QList<CharChange> changes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextFormat blockFormat = block.blockFormat();
        if (storesColours(blockFormat)) {
            restoreFormat(blockFormat, false);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat.toBlockFormat());
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextFormat format = fragment.charFormat();
            if (storesColours(format)) {
                restoreFormat(format, true);
                changes.append({fragment.position(), fragment.length(), format.toCharFormat()});
            }
        }
    }
    for (const CharChange &change : std::as_const(changes)) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    cursor.endEditBlock();
}

} // namespace TextColours
