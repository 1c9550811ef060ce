#pragma once

#include <QDialog>
#include <QString>

class LibraryAccess;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// Lists the children of one parent (id, name, ordering) and stores every
// edited ordering value at once.
class EditOrdering : public QDialog
{
    Q_OBJECT

public:
    EditOrdering(LibraryAccess *library, const QString &parentId);

    LibraryAccess *library;
    QTableWidget *tableWidget;
    QPushButton *okButton;
    QString parentId;

public slots:
    void setsort(QTableWidgetItem *item);
};
