#pragma once

#include "store/Utility.h"

#include <QFileInfoList>
#include <QMainWindow>

class DBConnection;
class DBModel;
class DBSearch;
class DbTreeView;
class Ui_MainWindow;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Ui_MainWindow *ui;
    Utility utility;
    DBConnection *db;
    DBModel *model = nullptr;
    DbTreeView *treeView = nullptr;
    QFileInfoList pictureFiles;
    DBSearch *search = nullptr;
    QString dbFileName;
    bool updaterPending;
    int appVersion;

public slots:
    void on_tabWidget_tabCloseRequested(int index);
    void on_pushButton_clicked();
    void on_tableView_clicked(const QModelIndex &index);
    void on_lineEdit_returnPressed();
};
