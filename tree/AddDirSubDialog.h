#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the title of a new tree item, whether it is a folder and whether
// it goes to the top level. The add operations relabel it in Persian.
class AddDirSubDialog : public QDialog
{
    Q_OBJECT

public:
    AddDirSubDialog();

    QLineEdit *nameEdit;
    QLabel *nameLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QCheckBox *noParentBox;
    QCheckBox *asDirBox;
};
