#include "contrib/addItem.h"

addItem::addItem(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
}

void addItem::on_pushButton_clicked()
{
    accept();
}

void addItem::on_pushButton_2_clicked()
{
    reject();
}
