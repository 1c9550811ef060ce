// Runs the download flow of the real main window in the current directory:
// every offered entry of the update list is ticked, every question answered
// Yes and every message acknowledged. Exits 2 through the hand-over when an
// entry needed the updater, 0 when the flow ended without it.

#include "app/MainWindow.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        QAbstractButton *button = box->button(QMessageBox::Yes);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
    });
    answering.start(10);

    MainWindow window;
    for (QTreeWidgetItemIterator it(window.ui->treeWidgetUpdate); *it; ++it) {
        if ((*it)->flags() & Qt::ItemIsUserCheckable)
            (*it)->setCheckState(0, Qt::Checked);
    }
    window.ui->pushButtonDownPic->click();
    return 0;
}
