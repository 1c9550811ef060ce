#include "app/TextOutput.h"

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

} // namespace

TextOutput::TextOutput(QWidget *window, std::function<FrontText()> front)
    : QObject(window)
    , window(window)
    , front(std::move(front))
{
    printAct = WindowAction::make(window, QStringLiteral("printAct"), QStringLiteral(u"چاپ"), {QKeySequence::Print});
    connect(printAct, &QAction::triggered, this, &TextOutput::print);
    pdfAct = WindowAction::make(window, QStringLiteral("savePdfAct"), pdfTitle, {});
    connect(pdfAct, &QAction::triggered, this, &TextOutput::savePdf);
}

void TextOutput::print()
{
    const FrontText text = front();
    if (!text.pane)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() == QDialog::Accepted)
        TextPrinter::print(text.title, text.pane->document(), &printer);
}

void TextOutput::savePdf()
{
    const FrontText text = front();
    if (!text.pane)
        return;
    QString fileName = QFileDialog::getSaveFileName(window, pdfTitle, QDir::homePath(), QStringLiteral("PDF (*.pdf)"));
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
    if (!TextPrinter::writePdf(text.title, text.pane->document(), fileName))
        MessageBox::warn(window, QStringLiteral(u"توجه"), QStringLiteral(u"پرونده PDF نوشته نشد."));
}
