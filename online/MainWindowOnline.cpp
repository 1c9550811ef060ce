#include "app/MainWindow.h"

#include "ui_MainWindow.h"

// Not built yet: the lists, the refresh and the download flows.
void MainWindow::treeCharge(QTreeWidget *) {}
void MainWindow::treeChargeWeblogs(QTreeWidget *) {}
void MainWindow::on_treeWidgetWeblog_clicked(const QModelIndex &) {}
void MainWindow::on_pushButtonUpdate_clicked() {}
void MainWindow::on_pushButtonDownPic_clicked() {}
void MainWindow::runUpdator() {}
