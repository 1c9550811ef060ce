#include "resources/MessageBox.h"

#include <QMessageBox>

namespace {

MessageBox::Answerer &answerer()
{
    static MessageBox::Answerer installed;
    return installed;
}

QMessageBox::Icon iconOf(Question::Kind kind)
{
    switch (kind) {
    case Question::Kind::Information: return QMessageBox::Information;
    case Question::Kind::Warning: return QMessageBox::Warning;
    case Question::Kind::Question: return QMessageBox::Question;
    case Question::Kind::About: return QMessageBox::NoIcon;
    case Question::Kind::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

int show(QWidget *parent, const Question &question, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton preselected)
{
    QMessageBox box(iconOf(question.kind), question.title, question.text, buttons, parent);
    // As the toolkit's about box: the program's icon, also without a parent.
    if (question.kind == Question::Kind::About)
        box.setIconPixmap(box.windowIcon().pixmap(64, 64));
    box.setDefaultButton(preselected);
    if (question.selectableText)
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return box.exec();
}

} // namespace

namespace MessageBox {

bool ask(QWidget *parent, const Question &question)
{
    if (answerer())
        return answerer()(question, parent, Buttons::YesNo);
    const QMessageBox::StandardButton preselected = question.yesPreselected ? QMessageBox::Yes : QMessageBox::No;
    return show(parent, question, QMessageBox::Yes | QMessageBox::No, preselected) == QMessageBox::Yes;
}

void tell(QWidget *parent, const Question &notice)
{
    if (answerer()) {
        answerer()(notice, parent, Buttons::Ok);
        return;
    }
    show(parent, notice, QMessageBox::Ok, QMessageBox::Ok);
}

bool askWarning(QWidget *parent, const QString &title, const QString &text)
{
    return ask(parent, {Question::Kind::Warning, title, text});
}

void inform(QWidget *parent, const QString &title, const QString &text)
{
    tell(parent, {Question::Kind::Information, title, text});
}

void warn(QWidget *parent, const QString &title, const QString &text)
{
    tell(parent, {Question::Kind::Warning, title, text});
}

void setAnswerer(Answerer installed)
{
    answerer() = std::move(installed);
}

} // namespace MessageBox
