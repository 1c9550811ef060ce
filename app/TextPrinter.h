#pragma once

#include <QString>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

// Prints a text as the reading pane shows it: right to left, in the Naskh
// face, with its title on top.
namespace TextPrinter {

// The text of `shown` below `title`, laid out for paper.
void print(const QString &title, const QTextDocument *shown, QPrinter *printer);
// Writes the same to a PDF file; false when it could not be written.
bool writePdf(const QString &title, const QTextDocument *shown, const QString &fileName);

} // namespace TextPrinter
