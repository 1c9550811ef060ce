#include "app/NoteDialog.h"

#include "store/DisplayText.h"
#include "store/StudyNote.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

NoteDialog::NoteDialog(const QString &quote, const QString &note, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("noteDialog"));
    setWindowTitle(QStringLiteral(u"یادداشت"));
    setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);
    auto *words = new QLabel(QStringLiteral(u"«%1»").arg(DisplayText::shortLabel(quote.simplified())), this);
    words->setObjectName(QStringLiteral("noteQuote"));
    words->setWordWrap(true);
    words->setToolTip(quote.left(2000));
    layout->addWidget(words);
    edit = new QPlainTextEdit(this);
    edit->setObjectName(QStringLiteral("noteEdit"));
    edit->setAccessibleName(QStringLiteral(u"متن یادداشت"));
    edit->setPlainText(note);
    edit->setTabChangesFocus(true);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral(u"تأیید"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"انصراف"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, 300);
    edit->setFocus();
}

QString NoteDialog::note() const
{
    return edit->toPlainText().trimmed().left(StudyNote::MaxNote);
}
