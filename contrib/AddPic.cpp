#include "contrib/AddPic.h"

#include "contrib/FormText.h"
#include "resources/MessageBox.h"

AddPic::AddPic(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    // A line edit cuts what goes past its longest text without a word.
    for (QLineEdit *field : {lineEdit, lineEdit_2, lineEdit_3}) {
        connect(field, &QLineEdit::textEdited, this, [this, field] {
            if (field->text().size() >= field->maxLength())
                MessageBox::warn(
                    this, FormText::RemovedTitle,
                    QStringLiteral(
                        "این خانه بیش از %1 نویسه نمی‌گیرد و بقیه متن بریده شد.")
                        .arg(field->maxLength()));
        });
    }
}

void AddPic::on_pushButton_2_clicked()
{
    reject();
}

void AddPic::on_pushButton_clicked()
{
    bool removed = false;
    for (QLineEdit *field : {lineEdit, lineEdit_2, lineEdit_3}) {
        const QString storable = FormText::storable(field->text());
        if (storable != field->text()) {
            field->setText(storable);
            removed = true;
        }
    }
    if (removed) {
        MessageBox::warn(this, FormText::RemovedTitle, FormText::RemovedNote);
        return;
    }
    accept();
}
