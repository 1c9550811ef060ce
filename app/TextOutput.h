#pragma once

#include "app/FrontText.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QPageLayout;
class QPrinter;
class QWidget;

// Printing the text in front and saving it as a PDF file, with the two
// actions of the window that do it.
class TextOutput : public QObject
{
    Q_OBJECT

public:
    TextOutput(QWidget *window, std::function<FrontText()> front);

    QAction *printAction() const { return printAct; }
    QAction *pdfAction() const { return pdfAct; }
    // The folder the next PDF is offered in: the last one saved to.
    QString saveFolder() const;

public slots:
    void print();
    void savePdf();
    // Prints the text in front on `printer` as the print dialog set it up;
    // printing to a file writes it as a PDF is saved.
    void printWith(QPrinter *printer);

private:
    // Writes the text in front to `fileName` as a PDF and says when it
    // could not.
    bool writePdf(const FrontText &text, const QString &fileName, const QPageLayout &layout);

    QWidget *window;
    std::function<FrontText()> front;
    QAction *printAct;
    QAction *pdfAct;
    QString lastFolder;
};
