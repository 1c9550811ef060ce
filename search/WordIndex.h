#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

// The folded words of every text, for answering plain-word queries without
// scanning. Words are folded as the search expression folds them: letter
// variants to their plain letter, vowel marks and non-joiners after a letter
// dropped, case folded; word characters are letters, digits, marks and "_".
// Where a non-joiner may or may not join two parts of a word, the index
// holds each part and every run of joined parts.
class WordIndex
{
public:
    // Builds over `columns` (one string list per column, rows in order).
    // Gives up early, leaving an empty index, when `cancel` turns true.
    static WordIndex build(const QList<QStringList> &columns, const std::atomic_bool &cancel);

    // A query part in its plain folded form, as it would stand in the index,
    // or an empty string when the part is not a plain word (expression
    // syntax, blanks, a loose "#", a letter the index does not fold). A run
    // of spaces between two letters of the script becomes one space: the
    // parts are found joined or apart and are never exact.
    // `exact` tells whether the index alone decides it: false when it holds
    // a letter variant such as "آ", which matches less than its plain form.
    static QString plainWord(const QString &part, bool *exact = nullptr);

    struct Candidates
    {
        // Rows in ascending order that may hold every word; no other row can.
        std::vector<int> rows;
        // Rows among them the index cannot describe: the search expression
        // must decide them on every term. Ascending.
        std::vector<int> irregular;
    };
    // The rows of `column` that may hold every word of `words` (plainWord()
    // forms). A row that is not irregular holds every exact word as a whole
    // word; an inexact word it may or may not hold.
    Candidates candidates(int column, const QStringList &words) const;

    // Keeping the index in step with the texts, one text at a time, so a
    // changed book costs its own words and not a rebuild.
    // Adds `text` as row `row` of `column`; rows are added in ascending
    // order after every row the column holds.
    void appendText(int column, int row, QStringView text);
    // Drops the rows in `rows` (ascending) from every column and moves the
    // rows after each one up, as removing them from the texts does.
    void removeRows(const std::vector<int> &rows);

    int columnCount() const { return int(columns.size()); }
    // Bytes held, roughly.
    qint64 memoryBytes() const;

    // The longest word the index holds; a text with a longer one is always
    // verified.
    static constexpr int MaxWord = 64;
    // The most parts that non-joiners may join into one word; a text with
    // more is always verified.
    static constexpr int MaxJoined = 6;
    // The most parts a phrase typed with spaces may have to be looked up;
    // a longer one is scanned.
    static constexpr int MaxPhraseParts = 6;

    struct Column
    {
        // Folded words one after another; word k is at offsets[k], of length
        // lengths[k], with the rows that hold it in postings[k].
        std::vector<char16_t> characters;
        std::vector<quint32> offsets;
        std::vector<quint8> lengths;
        std::vector<std::vector<int>> postings;
        // Open addressing over the words: a word number plus one, or 0.
        std::vector<quint32> buckets;
        // Rows the index cannot describe; every query verifies them.
        std::vector<int> irregular;

        int find(const char16_t *word, int length, quint32 hash) const;
        int insert(const char16_t *word, int length, quint32 hash);
    };

private:
    std::vector<Column> columns;
};
