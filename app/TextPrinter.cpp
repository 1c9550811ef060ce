#include "app/TextPrinter.h"

#include "resources/TextColours.h"

#include <QBuffer>
#include <QFont>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace TextPrinter {

namespace {

// The pane's default pixel size, which prints at DefaultBodyPoints.
constexpr int PanePixels = 14;
constexpr qreal SmallestPoints = 6;
constexpr qreal LargestPoints = 40;

// A size in pixels means device pixels to the printer, a speck at 1200
// dots an inch: every size the text carries becomes points, scaled as the
// pane's own size is.
void turnPixelsToPoints(QTextDocument *paper, qreal pointsPerPixel)
{
    for (QTextBlock block = paper->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            const QTextCharFormat format = part.charFormat();
            if (!format.hasProperty(QTextFormat::FontPixelSize))
                continue;
            QTextCharFormat sized;
            sized.setProperty(QTextFormat::FontPixelSize, QVariant());
            sized.setFontPointSize(std::clamp(format.intProperty(QTextFormat::FontPixelSize) * pointsPerPixel,
                                              SmallestPoints, LargestPoints * TitleScale));
            QTextCursor at(paper);
            at.setPosition(part.position());
            at.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            at.mergeCharFormat(sized);
        }
    }
}

} // namespace

qreal bodyPoints(int pixelSize)
{
    return std::clamp(DefaultBodyPoints * pixelSize / PanePixels, SmallestPoints, LargestPoints);
}

void print(const QString &title, const QTextDocument *shown, const QFont &face, QPagedPaintDevice *device)
{
    const int panePixels = face.pixelSize() > 0 ? face.pixelSize() : PanePixels;
    const qreal body = bodyPoints(panePixels);
    QTextDocument paper;
    QFont bodyFace = face;
    bodyFace.setPointSizeF(body);
    paper.setDefaultFont(bodyFace);
    QTextOption option = paper.defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    paper.setDefaultTextOption(option);

    QTextCursor cursor(&paper);
    QTextBlockFormat heading;
    heading.setLayoutDirection(Qt::RightToLeft);
    heading.setAlignment(Qt::AlignCenter);
    heading.setBottomMargin(body * 1.5);
    QTextCharFormat titleFace;
    QFont bold = bodyFace;
    bold.setPointSizeF(body * TitleScale);
    bold.setBold(true);
    titleFace.setFont(bold);
    cursor.setBlockFormat(heading);
    cursor.insertText(title, titleFace);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertFragment(QTextDocumentFragment(shown));
    turnPixelsToPoints(&paper, body / panePixels);

    // Every paragraph of the text, however it was marked, reads right to left.
    for (QTextBlock block = paper.begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(Qt::RightToLeft);
        at.setBlockFormat(format);
    }
    // The page is white whatever the theme: the text gets the colours it
    // was stored with back.
    TextColours::restoreStored(&paper);
    // The document lays itself out on the pages within their margins.
    paper.print(device);
}

QByteArray pdf(const QString &title, const QTextDocument *shown, const QFont &face, const QPageLayout &layout)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Sorvand"));
        print(title, shown, face, &writer);
    }
    return bytes;
}

} // namespace TextPrinter
