#pragma once

#include <QList>
#include <QString>

// A pasted book: its name is everything before the first "<s>" mark; each
// mark opens a section whose first line is the title and whose remaining
// lines are the text.
struct BookSection
{
    QString title;
    QString text;
};

struct BookText
{
    QString name;
    QList<BookSection> sections;

    static BookText parse(const QString &plainText);
};
