#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// The folded words of every text, for answering plain-word queries without
// scanning. Words are folded as the search expression folds them: letter
// variants to their plain letter, vowel marks and non-joiners after a letter
// dropped, case folded; word characters are letters, digits, marks and "_".
// The Quran's script folds as the expression reads it: the alef wasla is an
// alef, its marks and the tatweel go after a letter, a small letter is held
// both as its letter and as nothing, and a lone hamza before an alef goes
// (before a plain alef the two are held as the alef with madda they write).
// Where a non-joiner may or may not join two parts of a word, the index
// holds each part and every run of joined parts. Beside each word it keeps
// how often each text holds it, and the typed forms of its letters where a
// text writes a variant (آ, أ, إ, ؤ, ة, ى), so that a query typing one is
// answered without reading the texts.
class WordIndex
{
public:
    // Builds over `columnCount` columns of `rowCount` rows, `cell(column,
    // row)` giving each text (empty for a row without one). Gives up early,
    // leaving an empty index, when `cancel` turns true.
    static WordIndex build(int columnCount, int rowCount, const std::function<QStringView(int, int)> &cell,
                           const std::atomic_bool &cancel);

    // A query part as the index looks it up.
    struct Lookup
    {
        // The part in its plain folded form, as it would stand in the
        // index, or empty when the part is not a plain word (expression
        // syntax, blanks, a loose "#", a letter the index does not fold). A
        // run of spaces between two letters of the script becomes one
        // space: the parts are found joined or apart and are never exact.
        QString word;
        // Per character of `word`, the letter variant the query typed there
        // (a text must have that very form), or 0 where any form will do.
        // Empty when the query typed none.
        QString typed;
        // Whether the index alone decides it.
        bool exact = false;

        bool isPhrase() const { return word.contains(QLatin1Char(' ')); }
    };
    static Lookup lookup(const QString &part);

    struct Candidates
    {
        // Rows in ascending order that may hold every word; no other row can.
        std::vector<int> rows;
        // Rows among them the index cannot describe: the search expression
        // must decide them on every term. Ascending.
        std::vector<int> irregular;
    };
    // The rows of `column` that may hold every word of `words`. A row that
    // is not irregular holds every exact word as a whole word; an inexact
    // word it may or may not hold.
    Candidates candidates(int column, const QList<Lookup> &words) const;

    // How often `word` stands in each of `rows` (ascending) of `column`, and
    // in how many rows of the column it stands at all; none for a phrase,
    // whose parts the index holds apart.
    struct Frequencies
    {
        std::vector<int> inRows;
        int rowsHolding = 0;
    };
    std::optional<Frequencies> frequencies(int column, const Lookup &word, const std::vector<int> &rows) const;

    // Keeping the index in step with the texts, one text at a time, so a
    // changed text costs its own words and not a rebuild.
    // Adds `text` as row `row` of `column`, a row the column holds nothing
    // of; a row after every row it holds costs least.
    void addText(int column, int row, QStringView text);
    // Takes row `row` out of `column`, which holds `text` as it was added.
    void removeText(int column, int row, QStringView text);
    // Drops the rows in `rows` (ascending) from every column and moves the
    // rows after each one up, as removing them from the texts does; it
    // costs every row the index holds.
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
    // The most small letters one word may hold both ways (2^n words); a
    // text with more in a word is always verified.
    static constexpr int MaxSmallLetters = 3;

    // The most rows the index holds words of; the rows after them it
    // leaves to the search expression.
    static constexpr int MaxRows = 1 << 24;
    // A row that holds a word, and how often (at most 255), in one number:
    // ordered by row.
    using Posting = quint32;
    static int rowOf(Posting posting) { return int(posting >> 8); }
    static int countOf(Posting posting) { return int(posting & 0xFF); }

    // The rows of one typed form of a word: per character the variant the
    // text wrote there, 0 for the plain letter, OtherForm for a form only
    // the plain letter's group stands for.
    struct Form
    {
        std::vector<char16_t> typed;
        std::vector<Posting> rows;
    };
    static constexpr char16_t OtherForm = 0xE000;

    struct Column
    {
        // Folded words one after another; word k is at offsets[k], of length
        // lengths[k], with the rows that hold it in postings[k].
        std::vector<char16_t> characters;
        std::vector<quint32> offsets;
        std::vector<quint8> lengths;
        std::vector<std::vector<Posting>> postings;
        // The forms of word k that write a letter variant; most have none.
        std::vector<std::vector<Form>> forms;
        // Open addressing over the words: a word number plus one, or 0.
        std::vector<quint32> buckets;
        // Rows the index cannot describe; every query verifies them.
        std::vector<int> irregular;

        int find(const char16_t *word, int length, quint32 hash) const;
        int insert(const char16_t *word, int length, quint32 hash);
    };

private:
    const Column *columnAt(int column) const;
    // The rows that hold word `k` of `column` in a form `typed` allows, with
    // how often, for a word with something typed.
    static std::vector<Posting> typedRows(const Column &column, int k, const QString &typed);

    std::vector<Column> columns;
};
