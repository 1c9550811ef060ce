/*
 * Copies the shown document into a new one below a centred title, turns every paragraph right to
 * left and sends the copy to the printer; the shown document is only read. The PDF path sets up a
 * printer that writes to a file, goes through the same printing, and then judges success by the
 * file on disk, because printing reports nothing back.
 */
#include "app/TextPrinter.h"

#include "resources/AppFonts.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace TextPrinter {

namespace {

constexpr int TextPixels = 14;
constexpr int TitlePixels = 20;

} // namespace

void print(const QString &title, const QTextDocument *shown, QPrinter *printer)
{
    QTextDocument paper;
    paper.setDefaultFont(AppFonts::font(TextPixels));
    QTextOption option = paper.defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    paper.setDefaultTextOption(option);

    QTextCursor cursor(&paper);
    QTextBlockFormat heading;
    heading.setLayoutDirection(Qt::RightToLeft);
    heading.setAlignment(Qt::AlignCenter);
    heading.setBottomMargin(TitlePixels);
    QTextCharFormat titleFace;
    QFont bold = AppFonts::font(TitlePixels);
    bold.setBold(true);
    titleFace.setFont(bold);
    cursor.setBlockFormat(heading);
    cursor.insertText(title, titleFace);
    // Empty formats are given here because a plain insertBlock() would carry the heading's
    // centring, margin and bold face on into the text.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertFragment(QTextDocumentFragment(shown));

    // Every paragraph of the text, however it was marked, reads right to left.
    for (QTextBlock block = paper.begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        // setBlockFormat() replaces the whole format, so the change starts from the block's own
        // one and keeps its margins and alignment.
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(Qt::RightToLeft);
        at.setBlockFormat(format);
    }
    paper.print(printer);
}

bool writePdf(const QString &title, const QTextDocument *shown, const QString &fileName)
{
    // The user chose to replace the file; what is there after is ours.
    QFile::remove(fileName);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Sorvand"));
    print(title, shown, &printer);
    return QFileInfo(fileName).isFile() && QFileInfo(fileName).size() > 0;
}

} // namespace TextPrinter
