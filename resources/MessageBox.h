#pragma once

#include "store/Questions.h"

#include <functional>

class QWidget;

// The one way the program puts a question or a notice on the screen: a
// modal box over `parent` (none: over no window), with the icon and the
// buttons its kind gives. A test sets an answerer, and then no box is shown.
namespace MessageBox {

// Yes or No; closing the box answers No.
bool ask(QWidget *parent, const Question &question);
// A notice with one button.
void tell(QWidget *parent, const Question &notice);

// A warning with Yes and No, No preselected: the question before a change
// that cannot be undone.
bool askWarning(QWidget *parent, const QString &title, const QString &text);
void inform(QWidget *parent, const QString &title, const QString &text);
void warn(QWidget *parent, const QString &title, const QString &text);

// The buttons a box offers: ask() gives Yes and No, tell() one OK.
enum class Buttons { Ok, YesNo };

// Answers every box from now on instead of the user, until it is set empty:
// given what the box would show, over which window and with which buttons,
// true for Yes (or OK). For tests.
using Answerer = std::function<bool(const Question &question, QWidget *parent, Buttons buttons)>;
void setAnswerer(Answerer answerer);

} // namespace MessageBox

// The flows' questions, shown as boxes over one window.
class WindowQuestions : public Questions
{
public:
    explicit WindowQuestions(QWidget *window)
        : window(window)
    {
    }

    bool ask(const Question &question) override { return MessageBox::ask(window, question); }
    void tell(const Question &notice) override { MessageBox::tell(window, notice); }

private:
    QWidget *window;
};
