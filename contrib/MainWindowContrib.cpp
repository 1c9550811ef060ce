#include "app/MainWindow.h"

#include "ui_MainWindow.h"

// Not built yet: the contribution forms.
void MainWindow::on_pushButtonAdd_clicked() {}
void MainWindow::on_pushButtonAddWeblog_clicked() {}
void MainWindow::on_pushButtonAddPic_clicked() {}
