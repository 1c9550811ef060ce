#include "contrib/AddPic.h"

AddPic::AddPic(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
}

void AddPic::on_pushButton_2_clicked()
{
    reject();
}

void AddPic::on_pushButton_clicked()
{
    accept();
}
