#pragma once

#include "ui_addItem.h"

#include <QDialog>

// The form where the user pastes a marked-up book.
class addItem : public QDialog, public Ui::addItem
{
    Q_OBJECT

public:
    explicit addItem(QWidget *parent = nullptr);

public slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
};
