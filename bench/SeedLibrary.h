#pragma once

#include "store/DBConnection.h"
#include "store/Seeding.h"
#include "store/Utility.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// Writes at `file` the seed library copied `copies` times: every copy keeps
// the seed's tree and texts under new ids (copy 0 keeps the seed's own, the
// about row among them), its top-level folders beside the others, so the
// tree, the texts and the user-books node all grow by the same factor.
// Made when a benchmark runs and deleted with its folder, never committed.
inline bool writeSeedLibrary(const QString &file, int copies)
{
    DBConnection db(file);
    if (!Seeding::seedIfNeeded(&db, Utility()))
        return false;
    if (copies <= 1)
        return true;
    // Copy k of a row is id * spread + k. The spread is a power of ten above
    // every k, so no two copies meet; the seed's smallest id times 1000 is
    // above its largest, so no copy meets the seed's own ids either.
    qint64 spread = 1000;
    while (spread < copies)
        spread *= 10;
    // Folders under the top level, the user-books node or the trash keep
    // their parent; every other parent is the copy's own.
    const QString copied = QStringLiteral(
        "BEGIN;"
        "CREATE TEMP TABLE copies (k INTEGER);"
        "WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM c WHERE k < %1) "
        "INSERT INTO copies SELECT k FROM c;"
        "INSERT INTO table1 SELECT id * %2 + k, Name, "
        "CASE WHEN Parent_ID IN (0, 12, 101010101) THEN Parent_ID ELSE Parent_ID * %2 + k END, "
        "Type, rating, ordering, Date, BookId FROM table1, copies WHERE id <> 522442373 ORDER BY k;"
        "INSERT INTO table1Value SELECT id * %2 + k, idText * %2 + k, Text, Page, BookId "
        "FROM table1Value, copies WHERE idText <> 522442373 ORDER BY k;"
        "COMMIT;");
    return db.run(copied.arg(copies - 1).arg(spread));
}

namespace SeedLibraryWords {

// How many of the texts hold each whole word of letters alone: a word next
// to a vowel mark or a digit is part of a longer word for the search.
inline QHash<QString, int> textsPerWord(const QStringList &texts)
{
    QHash<QString, int> inTexts;
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{M}\\p{N}_]+"));
    // Words of the Arabic script, as the library writes them.
    static const QRegularExpression letters(QStringLiteral("^(?=\\p{Arabic})\\p{L}+$"));
    for (const QString &text : texts) {
        const QStringList words = text.split(nonWord, Qt::SkipEmptyParts);
        for (const QString &word : QSet<QString>(words.cbegin(), words.cend()))
            if (letters.match(word).hasMatch())
                ++inTexts[word];
    }
    return inTexts;
}

} // namespace SeedLibraryWords

// The word found in the most of the given texts.
inline QString commonestWord(const QStringList &texts)
{
    QHash<QString, int> inTexts;
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}]+"));
    for (const QString &text : texts) {
        const QStringList words = text.split(nonWord, Qt::SkipEmptyParts);
        for (const QString &word : QSet<QString>(words.cbegin(), words.cend()))
            ++inTexts[word];
    }
    QString best;
    for (auto it = inTexts.cbegin(); it != inTexts.cend(); ++it)
        if (best.isEmpty() || it.value() > inTexts.value(best))
            best = it.key();
    return best;
}

// A word of at least three letters found in the fewest of the given texts,
// but in one at least: the search for it has hits.
inline QString rarestWord(const QStringList &texts)
{
    const QHash<QString, int> inTexts = SeedLibraryWords::textsPerWord(texts);
    QString best;
    for (auto it = inTexts.cbegin(); it != inTexts.cend(); ++it)
        if (it.key().size() >= 3
            && (best.isEmpty() || it.value() < inTexts.value(best)
                || (it.value() == inTexts.value(best) && it.key() < best)))
            best = it.key();
    return best;
}
