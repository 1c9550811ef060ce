#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DBConnection;

// Persian-like texts made from a word list, with the letter variants, vowel
// marks, zero-width non-joiners, Latin words and line breaks that real texts
// carry. Word frequencies are skewed and every text leans on a few topic
// words, so hit counts differ a lot from word to word. The same seed gives
// the same corpus.
class SyntheticCorpus
{
public:
    struct Text
    {
        QString title;
        QString body;
    };

    static QList<Text> make(int count, unsigned seed);
    // The words texts are made of, in their plain Persian spelling.
    static QStringList vocabulary();
    // Creates the library's two tables in `db` and stores every text as a
    // text item (ids 1000 + index) in one folder.
    static void store(DBConnection *db, const QList<Text> &texts);
};
