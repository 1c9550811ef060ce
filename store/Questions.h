#pragma once

#include <QString>

// What a flow or a page asks or tells the user. The window shows it as a
// modal box; a test answers it without one.
struct Question
{
    // Critical: before something goes out of the library or out of sight.
    enum class Kind { Information, Warning, Question, About, Critical };
    Kind kind = Kind::Question;
    QString title;
    QString text;
    // For a question: Yes is preselected; otherwise No is, the safe answer.
    bool yesPreselected = false;
    // The text can be selected and copied (an address, a file name).
    bool selectableText = false;
};

// How code that must not know about windows (the update flows) reaches the
// user: one small interface, answered by the window or by a test.
class Questions
{
public:
    virtual ~Questions() = default;
    // Yes or No; closing the box answers No.
    virtual bool ask(const Question &question) = 0;
    // A notice with one button.
    virtual void tell(const Question &notice) = 0;
};
