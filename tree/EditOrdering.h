#pragma once

#include <QDialog>
#include <QString>

class DBConnection;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// Lists the rows of a query (id, name, ordering) and stores every edited
// ordering value at once.
class EditOrdering : public QDialog
{
    Q_OBJECT

public:
    EditOrdering(DBConnection *db, const QString &query, const QString &treeTable);

    DBConnection *db;
    QTableWidget *tableWidget;
    QPushButton *okButton;
    QString query;
    QString treeTable;

public slots:
    void setsort(QTableWidgetItem *item);
};
