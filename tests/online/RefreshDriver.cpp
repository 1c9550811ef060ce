// Refreshes the lists of the current directory from the content server whose
// base address is the one argument, as a window's refresh does, and writes
// each question ("ASK title|text") and notice ("TELL title|text") on one
// line of its output; every question is answered No. Exits 0 when the lists
// were replaced, 1 otherwise.

#include "online/ContentSource.h"
#include "online/RefreshFlow.h"
#include "store/Questions.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

class Printed : public Questions
{
public:
    bool ask(const Question &question) override
    {
        print("ASK", question);
        return false;
    }
    void tell(const Question &notice) override { print("TELL", notice); }

private:
    static void print(const char *what, const Question &question)
    {
        QString text = question.title + QLatin1Char('|') + question.text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("%s %s\n", what, text.toUtf8().constData());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    Printed user;
    RefreshFlow flow(user, nullptr);
    return flow.run({ContentSource::web(app.arguments().at(1))}) ? 0 : 1;
}
