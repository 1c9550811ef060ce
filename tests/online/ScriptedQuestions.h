#pragma once

#include "store/Questions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The user of a flow, for tests without a window: answers every question
// and takes every notice in the order the test queued them. A question or
// notice nobody queued, or one of another title or text, fails the running
// test and is answered No; an answer still queued when it goes fails the
// test too, since a question that should have come did not.
class ScriptedQuestions : public Questions
{
public:
    enum class Answer { Yes, No, Ok };

    ScriptedQuestions() = default;
    ~ScriptedQuestions() override;
    ScriptedQuestions(const ScriptedQuestions &) = delete;
    ScriptedQuestions &operator=(const ScriptedQuestions &) = delete;

    // Expects a question (Yes, No) or a notice (Ok) with `title` and `text`;
    // a null one is not checked.
    ScriptedQuestions &press(Answer answer, const QString &title = QString(), const QString &text = QString());
    // The same for one whose text only starts as given.
    ScriptedQuestions &pressStarting(Answer answer, const QString &title, const QString &textStart);

    bool ask(const Question &question) override;
    void tell(const Question &notice) override;

    // Runs while each question or notice is put, before it is answered.
    std::function<void()> whileShowing;

    const QList<Question> &seen() const { return shown; }
    // "title|text" of each, in order.
    QStringList lines() const;
    Question last() const { return shown.value(shown.size() - 1); }
    bool done() const { return steps.isEmpty(); }

private:
    bool answer(const Question &question, bool isQuestion);

    struct Step
    {
        Answer answer;
        QString title;
        QString text;
        bool whole;
    };
    QList<Step> steps;
    QList<Question> shown;
};
