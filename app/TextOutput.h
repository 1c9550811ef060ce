#pragma once

#include "app/FrontText.h"

#include <QObject>

#include <functional>

class QAction;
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

public slots:
    void print();
    void savePdf();

private:
    QWidget *window;
    std::function<FrontText()> front;
    QAction *printAct;
    QAction *pdfAct;
};
