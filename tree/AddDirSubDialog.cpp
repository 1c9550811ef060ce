/*
 * Builds a small input form whose widgets are public, so the code that shows it can relabel them
 * beforehand and read the name and both ticks afterwards. It stores nothing itself and reports
 * only accepted or rejected.
 */
#include "tree/AddDirSubDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// No parent is passed, so Qt never deletes the dialog on its own; whoever creates it must.
AddDirSubDialog::AddDirSubDialog()
    : QDialog(nullptr)
    , nameEdit(new QLineEdit)
    , nameLabel(new QLabel(QStringLiteral("Name")))
    , okButton(new QPushButton(QStringLiteral("OK")))
    , cancelButton(new QPushButton(QStringLiteral("Cancel")))
    , noParentBox(new QCheckBox(QStringLiteral("frist")))
    , asDirBox(new QCheckBox(QStringLiteral("As Dir")))
{
    setWindowTitle(tr("Add a Contact"));
    // The captions stay as they are; a screen reader says what they mean.
    setAccessibleName(QStringLiteral(u"افزودن مطلب یا پوشه"));
    nameEdit->setAccessibleName(QStringLiteral(u"نام"));
    okButton->setAccessibleName(QStringLiteral(u"تأیید"));
    cancelButton->setAccessibleName(QStringLiteral(u"انصراف"));
    noParentBox->setAccessibleName(QStringLiteral(u"در بالاترین سطح درخت"));
    asDirBox->setAccessibleName(QStringLiteral(u"به صورت پوشه"));

    auto *grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(asDirBox, 0, 2);
    grid->addWidget(noParentBox, 0, 3);
    // Only the name column has a stretch factor, so it takes the extra width when the dialog
    // grows.
    grid->setColumnStretch(1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 2, 1, Qt::AlignRight);

    // The widgets were created without a parent; joining the grid to the dialog's own layout makes
    // them its children, deleted with it.
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);

    // Either button only hides the dialog and sets its result. Text and ticks survive a cancel
    // too, so check the result before using them.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}
