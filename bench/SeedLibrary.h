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
    // Folders under the top level, the user-books node or the trash keep
    // their parent; every other parent is the copy's own.
    const QString copied = QStringLiteral(
        "BEGIN;"
        "CREATE TEMP TABLE copies (k INTEGER);"
        "WITH RECURSIVE c(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM c WHERE k < %1) "
        "INSERT INTO copies SELECT k FROM c;"
        "INSERT INTO table1 SELECT id * 1000 + k, Name, "
        "CASE WHEN Parent_ID IN (0, 12, 101010101) THEN Parent_ID ELSE Parent_ID * 1000 + k END, "
        "Type, rating, ordering, Date, BookId FROM table1, copies WHERE id <> 522442373 ORDER BY k;"
        "INSERT INTO table1Value SELECT id * 1000 + k, idText * 1000 + k, Text, Page, BookId "
        "FROM table1Value, copies WHERE idText <> 522442373 ORDER BY k;"
        "COMMIT;");
    return db.run(copied.arg(copies - 1));
}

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
