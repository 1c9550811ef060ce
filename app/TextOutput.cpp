#include "app/TextOutput.h"

#include "app/OutputFile.h"
#include "app/TextPrinter.h"
#include "app/WindowAction.h"
#include "resources/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBrowser>

namespace {

const QString pdfTitle = QStringLiteral(u"ذخیره به صورت PDF");
const QString printTitle = QStringLiteral(u"چاپ");

} // namespace

TextOutput::TextOutput(QWidget *window, std::function<FrontText()> front)
    : QObject(window)
    , window(window)
    , front(std::move(front))
{
    printAct = WindowAction::make(window, QStringLiteral("printAct"), printTitle, {QKeySequence::Print});
    connect(printAct, &QAction::triggered, this, &TextOutput::print);
    pdfAct = WindowAction::make(window, QStringLiteral("savePdfAct"), pdfTitle,
                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)});
    connect(pdfAct, &QAction::triggered, this, &TextOutput::savePdf);
}

QString TextOutput::saveFolder() const
{
    return lastFolder.isEmpty() || !QFileInfo(lastFolder).isDir() ? QDir::homePath() : lastFolder;
}

void TextOutput::print()
{
    if (!front().pane)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() == QDialog::Accepted)
        printWith(&printer);
}

void TextOutput::printWith(QPrinter *printer)
{
    const FrontText text = front();
    if (!text.pane)
        return;
    const QString fileName = printer->outputFileName();
    if (fileName.isEmpty()) {
        TextPrinter::print(text.title, text.pane->document(), text.pane->font(), printer);
        return;
    }
    // Printing to a file: checked and written whole like a saved PDF,
    // never opened where it could block (a pipe) or left half written.
    writePdf(text, fileName, printer->pageLayout());
}

void TextOutput::savePdf()
{
    const FrontText text = front();
    if (!text.pane)
        return;
    QString fileName = QFileDialog::getSaveFileName(window, pdfTitle, saveFolder(), QStringLiteral("PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    if (!fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        fileName += QLatin1String(".pdf");
        // The dialog asked only about the name as typed, not with the ending.
        const Question replace{
            Question::Kind::Question, pdfTitle,
            QStringLiteral(u"پرونده «%1» از پیش هست. جایگزین شود؟").arg(QDir::toNativeSeparators(fileName))};
        if (QFileInfo::exists(fileName) && !MessageBox::ask(window, replace))
            return;
    }
    if (writePdf(text, fileName, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}))
        && !OutputFile::isSystemFolder(QFileInfo(fileName).absolutePath()))
        lastFolder = QFileInfo(fileName).absolutePath();
}

bool TextOutput::writePdf(const FrontText &text, const QString &fileName, const QPageLayout &layout)
{
    QString problem = OutputFile::refusal(fileName);
    if (problem.isEmpty())
        problem = OutputFile::write(fileName,
                                    TextPrinter::pdf(text.title, text.pane->document(), text.pane->font(), layout));
    if (problem.isEmpty())
        return true;
    MessageBox::warn(window, pdfTitle, QStringLiteral(u"پرونده PDF نوشته نشد: %1").arg(problem));
    return false;
}
