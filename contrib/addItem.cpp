#include "contrib/addItem.h"

#include "contrib/FormText.h"
#include "resources/MessageBox.h"

addItem::addItem(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
}

void addItem::on_pushButton_clicked()
{
    const QString text = plainTextEdit->bookText();
    const QString storable = FormText::storable(text);
    if (storable != text) {
        plainTextEdit->setBookText(storable);
        MessageBox::warn(this, FormText::RemovedTitle, FormText::RemovedNote);
        return;
    }
    accept();
}

void addItem::on_pushButton_2_clicked()
{
    reject();
}
