/*
 * Turns each text into folded words in one pass and keeps, per column, a hash table from word to
 * the ascending rows that hold it. TextIndexer makes the pass and notes as irregular the rows it
 * cannot describe. A query part goes through plainWord(), and the resulting words through
 * candidates(), which intersects their row lists and adds the irregular rows. Texts and queries
 * fold through the same tables and must go on doing so, or lookups miss. Rows have to reach a
 * column in ascending order, because the set operations and the duplicate check depend on it.
 */
#include "search/WordIndex.h"

#include "search/PersianLetters.h"

#include <QChar>
#include <QHashFunctions>

#include <algorithm>
#include <iterator>

namespace {

enum Flag : quint8 {
    WordCharacter = 1, // [\p{L}\p{N}\p{M}_]
    GroupMark = 2, // a vowel mark the folded terms skip after a letter
    Absorbing = 4, // a letter whose folded form skips the marks after it
};

constexpr char16_t NonJoiner = PersianLetters::nonJoiner;

// Per code unit of the basic plane: its flags and its folded form.
struct Tables
{
    // Each array has an entry for every char16_t value, so a code unit indexes it without a range
    // check.
    quint8 flags[0x10000];
    char16_t fold[0x10000];

    Tables()
    {
        for (uint c = 0; c < 0x10000; ++c) {
            const QChar ch{char16_t(c)};
            quint8 f = 0;
            if (!ch.isSurrogate() && (ch.isLetterOrNumber() || ch.isMark() || c == '_'))
                f |= WordCharacter;
            if (PersianLetters::isVowelMark(char16_t(c)))
                f |= GroupMark;
            flags[c] = f;
            fold[c] = ch.isSurrogate() ? char16_t(c) : QChar::toCaseFolded(char16_t(c));
        }
        // A folded term lets every form of a plain letter's group carry marks.
        for (const char16_t c : PersianLetters::markCarriers)
            flags[c] |= Absorbing;
        // Runs after the case folding above so that the plain letter replaces the value stored
        // there; in the other order the mapping would be overwritten.
        for (const PersianLetters::Variant &variant : PersianLetters::variants) {
            for (const char16_t form : variant.forms)
                fold[form] = variant.letter;
        }
    }
};

const Tables &tables()
{
    // Built once on first use, thread-safe by the language, and only read afterwards.
    static const Tables instance;
    return instance;
}

// The seed is fixed because the hash is computed again on every lookup and whenever the table
// grows; a varying one would lead to other buckets.
quint32 hashWord(const char16_t *word, int length)
{
    return quint32(qHashBits(word, size_t(length) * sizeof(char16_t), 0));
}

// Walks one text and adds its words to a column.
class TextIndexer
{
public:
    TextIndexer(WordIndex::Column &column, int row)
        : column(column)
        , row(row)
        , t(tables())
    {
    }

    // Splits the text into segments, which are runs of word characters, and links them into a
    // chain while only non-joiners stand between and the earlier segment ends on an absorbing
    // letter. endChain() writes each chain out. Use one object per text, since `irregular` is not
    // reset.
    void run(QStringView text)
    {
        const char16_t *p = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            uint code = c;
            bool word = false;
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                code = QChar::surrogateToUcs4(c, p[i + 1]);
                const QChar::Category category = QChar::category(code);
                word = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
                    || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
            } else {
                word = t.flags[c] & WordCharacter;
            }
            if (!word) {
                if (inSegment)
                    endSegment();
                // endSegment() sets junctionJoins, so this test has to follow it. In "a",
                // non-joiner, space, "b" the space clears the flag and the two stay separate
                // words.
                if (c != NonJoiner)
                    junctionJoins = false;
                continue;
            }
            if (!inSegment)
                startSegment(t.flags[c] & GroupMark);
            // Beyond the basic plane the tables do not apply: the folded letter is stored as two
            // units, and the low half is stepped over.
            if (code > 0xFFFF) {
                const uint folded = QChar::toCaseFolded(code);
                append(QChar::highSurrogate(folded));
                append(QChar::lowSurrogate(folded));
                absorbingTail = false;
                ++i;
            } else if (t.flags[c] & GroupMark) {
                // absorbingTail stays set while marks are dropped, so a whole run of them after
                // one letter disappears. Elsewhere the mark is stored as it stands.
                if (!absorbingTail)
                    append(c);
            } else {
                append(t.fold[c]);
                absorbingTail = t.flags[c] & Absorbing;
            }
        }
        if (inSegment)
            endSegment();
        endChain();
        if (irregular)
            column.irregular.push_back(row);
    }

private:
    // A joined segment that opens with a mark would keep it, because absorbingTail restarts as
    // false, so that row is left to verification.
    void startSegment(bool startsWithMark)
    {
        // Joined to the word before when only non-joiners stand between and
        // that word ends on a letter that takes marks.
        const bool joins = chainLength > 0 && junctionJoins && chainAbsorbs;
        if (!joins)
            endChain();
        else if (startsWithMark)
            irregular = true;
        // A seventh joined part finds chainLength at 6: the six are written out, the row becomes
        // irregular and the part opens a new chain. This also keeps indexes into the 7 entries of
        // segmentStarts in range.
        if (chainLength == WordIndex::MaxJoined) {
            irregular = true;
            endChain();
        }
        segmentStarts[chainLength] = int(buffer.size());
        inSegment = true;
        absorbingTail = false;
    }

    void endSegment()
    {
        inSegment = false;
        ++chainLength;
        chainAbsorbs = absorbingTail;
        junctionJoins = true;
        segmentStarts[chainLength] = int(buffer.size());
    }

    // Every run of consecutive parts of the chain is a word.
    void endChain()
    {
        // Parts a, b, c give a, ab, abc, b, bc and c; a full chain of six gives at most 21 words.
        // A run only grows with `last`, so the first one over MaxWord ends the inner loop.
        for (int first = 0; first < chainLength; ++first) {
            for (int last = first; last < chainLength; ++last) {
                const int from = segmentStarts[first];
                const int length = segmentStarts[last + 1] - from;
                if (length > WordIndex::MaxWord) {
                    irregular = true;
                    break;
                }
                add(buffer.data() + from, length);
            }
        }
        chainLength = 0;
        buffer.clear();
    }

    void add(const char16_t *word, int length)
    {
        if (length == 0)
            return;
        // insert() may move the postings, so the reference is taken after it. As rows ascend, a
        // word repeated in one text finds its row at the back and is not added twice.
        const int k = column.insert(word, length, hashWord(word, length));
        std::vector<int> &rows = column.postings[k];
        if (rows.empty() || rows.back() != row)
            rows.push_back(row);
    }

    void append(char16_t c) { buffer.push_back(c); }

    WordIndex::Column &column;
    const int row;
    const Tables &t;
    std::vector<char16_t> buffer;
    int segmentStarts[WordIndex::MaxJoined + 1] = {};
    int chainLength = 0;
    bool inSegment = false;
    bool absorbingTail = false;
    bool chainAbsorbs = false;
    bool junctionJoins = false;
    bool irregular = false;
};

void intersect(std::vector<int> &into, const std::vector<int> &with)
{
    std::vector<int> out;
    out.reserve(std::min(into.size(), with.size()));
    std::set_intersection(into.begin(), into.end(), with.begin(), with.end(), std::back_inserter(out));
    into.swap(out);
}

} // namespace

// Probes bucket by bucket from the hash until the word or an empty bucket turns up. insert() keeps
// at least half the buckets empty, so the loop ends for an unknown word too.
int WordIndex::Column::find(const char16_t *word, int length, quint32 hash) const
{
    if (buckets.empty())
        return -1;
    const size_t mask = buckets.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const quint32 entry = buckets[s];
        if (entry == 0)
            return -1;
        const int k = int(entry - 1);
        if (lengths[k] == length && std::equal(word, word + length, characters.data() + offsets[k]))
            return k;
    }
}

// Returns the word's number, adding it with an empty row list when it is new. The length must fit
// a quint8, which the MaxWord test in endChain() ensures.
int WordIndex::Column::insert(const char16_t *word, int length, quint32 hash)
{
    // The bucket count stays a power of two, as the mask requires, and doubles before more than
    // half are filled: with 512 words held, (512 + 1) * 2 = 1026 exceeds 1024. A new mask changes
    // the buckets, so every word is placed again.
    if ((offsets.size() + 1) * 2 > buckets.size()) {
        std::vector<quint32> grown(std::max<size_t>(1024, buckets.size() * 2), 0);
        const size_t mask = grown.size() - 1;
        for (size_t k = 0; k < offsets.size(); ++k) {
            size_t s = hashWord(characters.data() + offsets[k], lengths[k]) & mask;
            while (grown[s] != 0)
                s = (s + 1) & mask;
            grown[s] = quint32(k + 1);
        }
        buckets.swap(grown);
    }
    const size_t mask = buckets.size() - 1;
    size_t s = hash & mask;
    for (;; s = (s + 1) & mask) {
        const quint32 entry = buckets[s];
        if (entry == 0)
            break;
        const int k = int(entry - 1);
        if (lengths[k] == length && std::equal(word, word + length, characters.data() + offsets[k]))
            return k;
    }
    const int k = int(offsets.size());
    offsets.push_back(quint32(characters.size()));
    lengths.push_back(quint8(length));
    characters.insert(characters.end(), word, word + length);
    postings.emplace_back();
    buckets[s] = quint32(k + 1);
    return k;
}

WordIndex WordIndex::build(const QList<QStringList> &columns, const std::atomic_bool &cancel)
{
    WordIndex index;
    index.columns.resize(size_t(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        const QStringList &values = columns.at(c);
        for (int row = 0; row < values.size(); ++row) {
            // Tested on the first row of each column and every 64th after it. Returning a fresh
            // index drops the columns already filled, so no partial index gets out.
            if ((row & 63) == 0 && cancel.load(std::memory_order_relaxed))
                return {};
            TextIndexer(index.columns[size_t(c)], row).run(values.at(row));
        }
        Column &column = index.columns[size_t(c)];
        for (std::vector<int> &rows : column.postings)
            rows.shrink_to_fit();
        column.characters.shrink_to_fit();
    }
    return index;
}

// A column past the end is created, with empty ones before it if needed; a negative one is
// ignored.
void WordIndex::appendText(int column, int row, QStringView text)
{
    if (column < 0)
        return;
    if (size_t(column) >= columns.size())
        columns.resize(size_t(column) + 1);
    TextIndexer(columns[size_t(column)], row).run(text);
}

namespace {

// `list` without the rows of `gone` (both ascending), each later row
// renumbered by the number of removed rows before it.
void dropRows(std::vector<int> &list, const std::vector<int> &gone)
{
    // The cursor only moves forward, so one pass over both lists is enough. With list {2, 5, 9}
    // and gone {3, 5}, 2 stays, 5 goes and 9 becomes 7. Writing at `kept` never overtakes reading.
    auto removed = gone.cbegin();
    size_t kept = 0;
    for (const int row : list) {
        while (removed != gone.cend() && *removed < row)
            ++removed;
        if (removed != gone.cend() && *removed == row)
            continue;
        list[kept++] = row - int(removed - gone.cbegin());
    }
    list.resize(kept);
}

} // namespace

void WordIndex::removeRows(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // A word left without rows stays in the table: it finds nothing, and
    // the next added text that holds it fills it again.
    for (Column &column : columns) {
        for (std::vector<int> &list : column.postings)
            dropRows(list, rows);
        dropRows(column.irregular, rows);
    }
}

// The early returns leave `exact` unwritten, so check the word for being empty before relying on
// it.
QString WordIndex::plainWord(const QString &part, bool *exact)
{
    const Tables &t = tables();
    QString word;
    bool plain = true;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char16_t c = part.at(i).unicode();
        if (c == NonJoiner)
            continue;
        // A run of spaces between two letters of the script: the phrase
        // rule of the search lets it stand for a non-joiner or nothing, so
        // the parts are looked up joined and apart, and verified.
        if (c == ' ') {
            // The run may mix spaces and non-joiners and is taken whole; setting i to end - 1 lets
            // the loop's own increment land on the next letter.
            qsizetype end = i;
            while (end < part.size() && (part.at(end) == QLatin1Char(' ') || part.at(end) == QChar(NonJoiner)))
                ++end;
            if (word.isEmpty() || end == part.size() || !PersianLetters::isScriptLetter(word.back().unicode())
                || !PersianLetters::isScriptLetter(part.at(end).unicode()))
                return {};
            // Every way to join the parts is looked up; past a few, scan.
            if (word.count(QLatin1Char(' ')) + 1 >= MaxPhraseParts)
                return {};
            // A sixth part is still accepted and a seventh refused, which limits candidates() to
            // 2^5 = 32 ways of joining.
            word += QLatin1Char(' ');
            plain = false;
            i = end - 1;
            continue;
        }
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        const bool arabic = (c >= 0x0621 && c <= 0x063A) || (c >= 0x0640 && c <= 0x064A) || (c >= 0x0660 && c <= 0x0669)
            || c == 0x066E || c == 0x066F || (c >= 0x0671 && c <= 0x06D3) || c == 0x06D5 || (c >= 0x06EE && c <= 0x06FC)
            || c == 0x06FF;
        // The gaps between the ranges matter: the vowel mark U+064E lies between 0x064A and
        // 0x0660, so a part typed with it yields an empty string.
        if (!ascii && !arabic)
            return {};
        // A variant typed in the query matches only itself.
        if (PersianLetters::isTypedVariant(c))
            plain = false;
        word += QChar(t.fold[c]);
    }
    // A single word this long is not in the index. candidates() then returns just the irregular
    // rows, which include every row with a word over the limit.
    if (word.size() > MaxWord)
        plain = false;
    if (exact)
        *exact = plain;
    return word;
}

WordIndex::Candidates WordIndex::candidates(int c, const QStringList &words) const
{
    Candidates found;
    if (c < 0 || c >= int(columns.size()))
        return found;
    const Column &column = columns[size_t(c)];
    std::vector<const std::vector<int> *> lists;
    static const std::vector<int> none;
    const auto postingsOf = [&column](const QString &word) -> const std::vector<int> * {
        const auto *w = reinterpret_cast<const char16_t *>(word.utf16());
        const int length = int(word.size());
        // A word the table lacks gets the shared empty list, which empties the intersection
        // without a null check.
        const int k = length > MaxWord ? -1 : column.find(w, length, hashWord(w, length));
        return k < 0 ? &none : &column.postings[size_t(k)];
    };
    // A phrase is held joined, or as its parts (in any order; the search
    // expression decides the rest).
    std::vector<std::vector<int>> phrases;
    // `lists` keeps pointers into `phrases`, so it must not reallocate; one slot per word is
    // enough.
    phrases.reserve(size_t(words.size()));
    for (const QString &word : words) {
        if (!word.contains(QLatin1Char(' '))) {
            lists.push_back(postingsOf(word));
            continue;
        }
        // Each space may be there or not: the rows holding the words of one
        // of the ways to join the parts.
        const QStringList parts = word.split(QLatin1Char(' '));
        std::vector<int> either;
        // Bit k - 1 of `joins` tells whether part k is glued to the one before. For a, b, c the
        // values 0 to 3 look up a+b+c, ab+c, a+bc and abc. The words of one way are intersected,
        // and the ways are united.
        for (quint32 joins = 0; joins < (quint32(1) << (parts.size() - 1)); ++joins) {
            QString group = parts.first();
            std::vector<int> rows;
            // Needed because an empty `rows` may also mean that an earlier group matched nothing.
            bool first = true;
            const auto take = [&](const QString &whole) {
                const std::vector<int> &held = *postingsOf(whole);
                if (first)
                    rows = held;
                else
                    intersect(rows, held);
                first = false;
            };
            for (qsizetype k = 1; k < parts.size(); ++k) {
                if (joins & (quint32(1) << (k - 1))) {
                    group += parts.at(k);
                } else {
                    take(group);
                    group = parts.at(k);
                }
            }
            take(group);
            std::vector<int> merged;
            std::set_union(either.begin(), either.end(), rows.begin(), rows.end(), std::back_inserter(merged));
            either.swap(merged);
        }
        phrases.push_back(std::move(either));
        lists.push_back(&phrases.back());
    }
    // Starting from the shortest list keeps every intermediate result within its length, and an
    // empty result ends the loop early.
    std::sort(lists.begin(), lists.end(), [](const auto *a, const auto *b) { return a->size() < b->size(); });
    if (!lists.empty()) {
        found.rows = *lists.front();
        for (size_t k = 1; k < lists.size() && !found.rows.empty(); ++k)
            intersect(found.rows, *lists[k]);
    }
    // Added after the intersection, because a word of an irregular row may be missing from the
    // table and would have dropped the row.
    if (!column.irregular.empty()) {
        std::vector<int> all;
        all.reserve(found.rows.size() + column.irregular.size());
        std::set_union(found.rows.begin(), found.rows.end(), column.irregular.begin(), column.irregular.end(),
                       std::back_inserter(all));
        found.rows.swap(all);
    }
    found.irregular = column.irregular;
    return found;
}

// Counts capacity rather than size, so room reserved for growth is included.
qint64 WordIndex::memoryBytes() const
{
    qint64 bytes = 0;
    for (const Column &column : columns) {
        bytes += qint64(column.characters.capacity() * sizeof(char16_t));
        bytes += qint64(column.offsets.capacity() * sizeof(quint32) + column.lengths.capacity());
        bytes += qint64(column.buckets.capacity() * sizeof(quint32));
        bytes += qint64(column.irregular.capacity() * sizeof(int));
        bytes += qint64(column.postings.capacity() * sizeof(std::vector<int>));
        for (const std::vector<int> &rows : column.postings)
            bytes += qint64(rows.capacity() * sizeof(int));
    }
    return bytes;
}
