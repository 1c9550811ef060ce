#pragma once

#include "ui_AddPic.h"

#include <QDialog>

// The three texts of a picture or, with its labels changed, of a weblog.
class AddPic : public QDialog, public Ui::AddPic
{
    Q_OBJECT

public:
    explicit AddPic(QWidget *parent = nullptr);

public slots:
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();
};
