#include "ScriptedQuestions.h"

#include <QTest>

namespace {

QString line(const Question &question)
{
    return question.title + QLatin1Char('|') + question.text;
}

void fail(const QString &why)
{
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

} // namespace

ScriptedQuestions::~ScriptedQuestions()
{
    if (!steps.isEmpty() && !QTest::currentTestFailed())
        fail(QStringLiteral("no question came for the answer queued for \"%1|%2\"")
                 .arg(steps.first().title, steps.first().text));
}

ScriptedQuestions &ScriptedQuestions::press(Answer answer, const QString &title, const QString &text)
{
    steps.append({answer, title, text, true});
    return *this;
}

ScriptedQuestions &ScriptedQuestions::pressStarting(Answer answer, const QString &title, const QString &textStart)
{
    steps.append({answer, title, textStart, false});
    return *this;
}

bool ScriptedQuestions::ask(const Question &question)
{
    return answer(question, true);
}

void ScriptedQuestions::tell(const Question &notice)
{
    answer(notice, false);
}

bool ScriptedQuestions::answer(const Question &question, bool isQuestion)
{
    shown.append(question);
    if (whileShowing)
        whileShowing();
    if (steps.isEmpty()) {
        fail(QStringLiteral("unexpected ") + (isQuestion ? QStringLiteral("question ") : QStringLiteral("notice "))
             + line(question));
        return false;
    }
    const Step step = steps.takeFirst();
    QString why;
    if (!step.title.isNull() && question.title != step.title)
        why = QStringLiteral("another title");
    else if (!step.text.isNull() && (step.whole ? question.text != step.text : !question.text.startsWith(step.text)))
        why = QStringLiteral("another text");
    else if (isQuestion != (step.answer != Answer::Ok))
        why = isQuestion ? QStringLiteral("a question, not a notice") : QStringLiteral("a notice, not a question");
    if (!why.isEmpty()) {
        fail(QStringLiteral("expected \"%1|%2\", got \"%3\": %4").arg(step.title, step.text, line(question), why));
        return false;
    }
    return step.answer == Answer::Yes;
}

QStringList ScriptedQuestions::lines() const
{
    QStringList all;
    for (const Question &question : shown)
        all.append(line(question));
    return all;
}
