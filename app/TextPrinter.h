#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

class QFont;
class QPagedPaintDevice;
class QTextDocument;

// Prints a text as the reading pane shows it: right to left, in the pane's
// face and at its zoom, sized for paper, with its title on top.
namespace TextPrinter {

// The pane's default text size, on paper.
inline constexpr qreal DefaultBodyPoints = 11.5;
inline constexpr qreal TitleScale = 1.5;

// The body's size on paper, in points, for a pane whose text is
// `pixelSize` pixels high.
qreal bodyPoints(int pixelSize);
// The text of `shown` below `title`, laid out on `device`'s pages; `face`
// is the pane's font, its pixel size the zoom.
void print(const QString &title, const QTextDocument *shown, const QFont &face, QPagedPaintDevice *device);
// The same as a PDF document, on A4 unless another layout is given.
QByteArray pdf(const QString &title, const QTextDocument *shown, const QFont &face,
               const QPageLayout &layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));

} // namespace TextPrinter
