#include "search/WordIndex.h"

#include "search/PersianLetters.h"

#include <QChar>
#include <QHashFunctions>

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

enum Flag : quint8 {
    WordCharacter = 1, // [\p{L}\p{N}\p{M}_]
    GroupMark = 2, // a mark the folded terms read past after a letter
    Absorbing = 4, // a letter whose folded form reads past the marks after it
    Variant = 8, // a form of a letter that a query may type to find only it
    SmallLetter = 16, // stands for its letter or, after a letter, for nothing
    Hamza = 32, // read with the alef it may stand before
};

constexpr quint8 Special = Variant | SmallLetter | Hamza;
constexpr char16_t NonJoiner = PersianLetters::nonJoiner;
constexpr char16_t AlefMaksura = 0x0649;
constexpr char16_t OtherForm = WordIndex::OtherForm;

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
            const char16_t code = char16_t(c);
            quint8 f = 0;
            if (!ch.isSurrogate() && (ch.isLetterOrNumber() || ch.isMark() || c == '_'))
                f |= WordCharacter;
            if (PersianLetters::smallLetterOf(code) != 0)
                f |= SmallLetter;
            else if (PersianLetters::isVowelMark(code) || PersianLetters::isQuranicMark(code))
                f |= GroupMark;
            if (PersianLetters::isTypedVariant(code) || code == PersianLetters::alefWasla)
                f |= Variant;
            if (code == PersianLetters::hamza)
                f |= Hamza;
            flags[c] = f;
            fold[c] = ch.isSurrogate() ? code : QChar::toCaseFolded(code);
        }
        // A folded term lets every form of a plain letter's group carry marks.
        for (const char16_t c : PersianLetters::markCarriers)
            flags[c] |= Absorbing;
        for (const PersianLetters::Variant &variant : PersianLetters::variants) {
            for (const char16_t form : variant.forms)
                fold[form] = variant.letter;
        }
        flags[PersianLetters::alefWasla] |= Absorbing;
        fold[PersianLetters::alefWasla] = 0x0627;
        for (const PersianLetters::SmallLetter &small : PersianLetters::smallLetters)
            fold[small.small] = small.letter;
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

bool isTypedForm(char16_t c)
{
    return c != 0 && c != OtherForm;
}

// Where `row` stands in `list` (ascending by row), or would stand.
template <typename Entry, typename RowOf>
typename std::vector<Entry>::iterator placeOf(std::vector<Entry> &list, int row, RowOf rowOf)
{
    return std::lower_bound(list.begin(), list.end(), row,
                            [rowOf](const Entry &entry, int wanted) { return rowOf(entry) < wanted; });
}

int sameRow(int row)
{
    return row;
}

// Walks one text and adds its words to a column as row `row`, or takes the
// row out of the words the text holds: the same walk, so taking out undoes
// exactly what adding did.
class TextIndexer
{
public:
    enum class Mode { Add, Remove };

    TextIndexer(WordIndex::Column &column, int row, Mode mode = Mode::Add)
        : column(column)
        , row(row)
        , mode(mode)
        , t(tables())
    {
    }

    // While the whole index is built: the column's characters over those
    // read up to the end of this row, about how much longer each list will
    // be by the last row.
    void foresee(double remaining) { growth = remaining; }

    void run(QStringView text)
    {
        if (row >= WordIndex::MaxRows) {
            markIrregular();
            return;
        }
        const char16_t *p = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            uint code = c;
            quint8 f = 0;
            bool word = false;
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                code = QChar::surrogateToUcs4(c, p[i + 1]);
                const QChar::Category category = QChar::category(code);
                word = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
                    || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
            } else {
                f = t.flags[c];
                word = f & WordCharacter;
            }
            if (!word) {
                if (inSegment)
                    endSegment();
                if (c != NonJoiner)
                    junctionJoins = false;
                continue;
            }
            if (!inSegment)
                startSegment(f & (GroupMark | SmallLetter));
            if (code > 0xFFFF) {
                const uint folded = QChar::toCaseFolded(code);
                append(QChar::highSurrogate(folded));
                append(QChar::lowSurrogate(folded));
                absorbingTail = false;
                ++i;
            } else if (f & Special) {
                i = special(p, i, n, f);
            } else if (f & GroupMark) {
                readPast(c);
            } else {
                append(t.fold[c]);
                absorbingTail = f & Absorbing;
            }
        }
        if (inSegment)
            endSegment();
        endChain();
        if (irregular)
            markIrregular();
    }

private:
    // The characters of the Quran's script and the letter variants; returns
    // the index of the last character taken.
    qsizetype special(const char16_t *p, qsizetype i, qsizetype n, quint8 f)
    {
        const char16_t c = p[i];
        if (f & SmallLetter) {
            // After a letter it may be nothing as well: both words are held.
            if (absorbingTail)
                optional.push_back(int(buffer.size()));
            append(t.fold[c]);
            mark(OtherForm);
            absorbingTail = true;
            return i;
        }
        if (f & Hamza) {
            qsizetype next = i + 1;
            while (next < n && PersianLetters::isReadPast(p[next]))
                ++next;
            if (next < n && PersianLetters::isAlefForm(p[next])) {
                // Read as the alef it stands before, which only the plain
                // alef's group takes; before a plain alef it is how the
                // script writes the alef with madda a query may type.
                append(t.fold[p[next]]);
                mark(p[next] == PersianLetters::plainAlef ? PersianLetters::alefMadda : OtherForm);
                absorbingTail = true;
                return next;
            }
            append(c);
            absorbingTail = false;
            return i;
        }
        append(t.fold[c]);
        mark(c == PersianLetters::alefWasla ? OtherForm : c);
        absorbingTail = f & Absorbing;
        return i;
    }

    // A mark after a letter goes with the letter; after anything else it
    // is part of the word. A typed alef maksura that carries one is no
    // longer the bare letter a query types.
    void readPast(char16_t c)
    {
        if (!absorbingTail) {
            append(c);
            return;
        }
        if (!marked.empty() && marked.back().at == int(buffer.size()) - 1 && marked.back().form == AlefMaksura)
            marked.back().form = OtherForm;
    }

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
        for (int first = 0; first < chainLength; ++first) {
            for (int last = first; last < chainLength; ++last) {
                const int from = segmentStarts[first];
                const int length = segmentStarts[last + 1] - from;
                if (length > WordIndex::MaxWord) {
                    irregular = true;
                    break;
                }
                if (marked.empty())
                    add(buffer.data() + from, length, nullptr);
                else
                    addForms(first, last);
            }
        }
        chainLength = 0;
        buffer.clear();
        marked.clear();
        optional.clear();
    }

    // The words of parts `first` to `last` when they hold forms to keep or
    // small letters to take both ways.
    void addForms(int first, int last)
    {
        const int from = segmentStarts[first];
        const int to = segmentStarts[last + 1];
        int small[WordIndex::MaxSmallLetters];
        int smallCount = 0;
        for (const int at : optional) {
            if (at < from || at >= to)
                continue;
            if (smallCount == WordIndex::MaxSmallLetters) {
                // Too many ways to hold it: the search decides this text.
                irregular = true;
                smallCount = 0;
                break;
            }
            small[smallCount++] = at;
        }
        auto firstMarked = marked.cbegin();
        while (firstMarked != marked.cend() && firstMarked->at < from)
            ++firstMarked;
        if (smallCount == 0) {
            // The common case, a letter variant and nothing to take two
            // ways: the word as it stands, its forms from the marked places.
            char16_t typed[WordIndex::MaxWord] = {};
            bool anyTyped = false;
            for (auto m = firstMarked; m != marked.cend() && m->at < to; ++m) {
                char16_t form = m->form;
                if (form == AlefMaksura && endsInnerPart(m->at, first, last))
                    form = OtherForm;
                typed[m->at - from] = form;
                anyTyped = anyTyped || isTypedForm(form);
            }
            add(buffer.data() + from, to - from, anyTyped ? typed : nullptr);
            return;
        }
        for (int dropped = 0; dropped < (1 << smallCount); ++dropped) {
            word.clear();
            forms.clear();
            auto m = firstMarked;
            int s = 0;
            for (int at = from; at < to; ++at) {
                char16_t form = 0;
                if (m != marked.cend() && m->at == at)
                    form = (m++)->form;
                if (s < smallCount && small[s] == at && (dropped & (1 << s++))) {
                    // Read as nothing, it is a mark of the letter before.
                    if (!forms.empty() && forms.back() == AlefMaksura)
                        forms.back() = OtherForm;
                    continue;
                }
                if (form == AlefMaksura && endsInnerPart(at, first, last))
                    form = OtherForm;
                word.push_back(buffer[size_t(at)]);
                forms.push_back(form);
            }
            const bool typed = std::any_of(forms.cbegin(), forms.cend(), isTypedForm);
            add(word.data(), int(word.size()), typed ? forms.data() : nullptr);
        }
    }

    // Whether `at` is the last character of a part that a non-joiner joins
    // to the next one inside parts `first` to `last`: the non-joiner then
    // follows it like a mark.
    bool endsInnerPart(int at, int first, int last) const
    {
        for (int part = first + 1; part <= last; ++part) {
            if (segmentStarts[part] == at + 1)
                return true;
        }
        return false;
    }

    void add(const char16_t *text, int length, const char16_t *typed)
    {
        if (length == 0)
            return;
        const quint32 hash = hashWord(text, length);
        const int k = mode == Mode::Add ? column.insert(text, length, hash) : column.find(text, length, hash);
        if (k < 0)
            return;
        count(column.postings[size_t(k)]);
        if (!typed)
            return;
        std::vector<WordIndex::Form> &known = column.forms[size_t(k)];
        auto form = std::find_if(known.begin(), known.end(), [&](const WordIndex::Form &f) {
            for (int k = 0; k < length; ++k) {
                if (f.typed[size_t(k)] != typed[k])
                    return false;
            }
            return true;
        });
        if (form == known.end()) {
            if (mode == Mode::Remove)
                return;
            known.push_back({std::vector<char16_t>(typed, typed + length), {}});
            form = known.end() - 1;
        }
        count(form->rows);
    }

    // One more of the word in the row; in Remove mode, none of it any more.
    // Rows mostly come after every row a word holds: the end is tried first.
    void count(std::vector<WordIndex::Posting> &rows) const
    {
        const WordIndex::Posting first = WordIndex::Posting(row) << 8 | 1;
        if (mode == Mode::Add && (rows.empty() || WordIndex::rowOf(rows.back()) < row)) {
            if (rows.size() == rows.capacity() && growth > 0)
                grow(rows);
            rows.push_back(first);
            return;
        }
        // A word again in the text just added: its posting is the last one.
        const bool last = !rows.empty() && WordIndex::rowOf(rows.back()) == row;
        const auto at = last ? rows.end() - 1 : placeOf(rows, row, WordIndex::rowOf);
        const bool held = last || (at != rows.end() && WordIndex::rowOf(*at) == row);
        if (mode == Mode::Remove) {
            if (held)
                rows.erase(at);
        } else if (!held) {
            rows.insert(at, first);
        } else if (WordIndex::countOf(*at) < 255) {
            ++*at;
        }
    }

    // Doubling a full list leaves it nearly a third empty on average, and the
    // lists are most of the index when memory peaks, at the end of the
    // build: a list that fills while the index is built grows to what the
    // rest of the texts will likely add at the rate it has had so far, with
    // a little to spare, never by more than doubling and never by less than
    // an eighth.
    void grow(std::vector<WordIndex::Posting> &rows) const
    {
        const size_t size = rows.size();
        const size_t least = size + size / 8 + 4;
        const size_t most = std::max(2 * size, least);
        const double expected = double(size) * growth * (1.0 + 1.0 / 32) + 4;
        rows.reserve(expected >= double(most) ? most : std::max(least, size_t(expected)));
    }

    void markIrregular() const
    {
        std::vector<int> &rows = column.irregular;
        if (mode == Mode::Add && (rows.empty() || rows.back() < row)) {
            rows.push_back(row);
            return;
        }
        const auto at = placeOf(rows, row, sameRow);
        const bool held = at != rows.end() && *at == row;
        if (mode == Mode::Remove && held)
            rows.erase(at);
        else if (mode == Mode::Add && !held)
            rows.insert(at, row);
    }

    void append(char16_t c) { buffer.push_back(c); }
    void mark(char16_t form) { marked.push_back({int(buffer.size()) - 1, form}); }

    WordIndex::Column &column;
    const int row;
    const Mode mode;
    const Tables &t;
    std::vector<char16_t> buffer;
    // The characters of the chain whose form a typed query asks about, in
    // order, and the small letters it may also read as nothing.
    struct Marked
    {
        int at;
        char16_t form;
    };
    std::vector<Marked> marked;
    std::vector<int> optional;
    std::vector<char16_t> word;
    std::vector<char16_t> forms;
    int segmentStarts[WordIndex::MaxJoined + 1] = {};
    int chainLength = 0;
    bool inSegment = false;
    bool absorbingTail = false;
    bool chainAbsorbs = false;
    bool junctionJoins = false;
    bool irregular = false;
    double growth = 0;
};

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

int WordIndex::Column::insert(const char16_t *word, int length, quint32 hash)
{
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
    forms.emplace_back();
    buckets[s] = quint32(k + 1);
    return k;
}

WordIndex WordIndex::build(int columnCount, int rowCount, const std::function<QStringView(int, int)> &cell,
                           const std::atomic_bool &cancel)
{
    WordIndex index;
    index.columns.resize(size_t(columnCount));
    for (int c = 0; c < columnCount; ++c) {
        qint64 total = 0;
        for (int row = 0; row < rowCount; ++row)
            total += cell(c, row).size();
        qint64 read = 0;
        for (int row = 0; row < rowCount; ++row) {
            if ((row & 63) == 0 && cancel.load(std::memory_order_relaxed))
                return {};
            const QStringView text = cell(c, row);
            read += text.size();
            TextIndexer indexer(index.columns[size_t(c)], row);
            indexer.foresee(double(total) / double(std::max<qint64>(read, 1)));
            indexer.run(text);
        }
        Column &column = index.columns[size_t(c)];
        for (std::vector<Posting> &rows : column.postings)
            rows.shrink_to_fit();
        column.characters.shrink_to_fit();
    }
    return index;
}

void WordIndex::addText(int column, int row, QStringView text)
{
    if (column < 0)
        return;
    if (size_t(column) >= columns.size())
        columns.resize(size_t(column) + 1);
    TextIndexer(columns[size_t(column)], row).run(text);
}

void WordIndex::removeText(int column, int row, QStringView text)
{
    if (column < 0 || size_t(column) >= columns.size())
        return;
    TextIndexer(columns[size_t(column)], row, TextIndexer::Mode::Remove).run(text);
}

namespace {

// `list` without the rows of `gone` (both ascending), each later row
// renumbered by the number of removed rows before it.
template <typename Entry, typename Row, typename Renumbered>
void dropRows(std::vector<Entry> &list, const std::vector<int> &gone, Row rowOf, Renumbered renumbered)
{
    auto removed = gone.cbegin();
    size_t kept = 0;
    for (const Entry entry : list) {
        const int row = rowOf(entry);
        while (removed != gone.cend() && *removed < row)
            ++removed;
        if (removed != gone.cend() && *removed == row)
            continue;
        list[kept++] = renumbered(entry, int(removed - gone.cbegin()));
    }
    list.resize(kept);
}

void dropPostings(std::vector<WordIndex::Posting> &list, const std::vector<int> &gone)
{
    dropRows(list, gone, WordIndex::rowOf,
             [](WordIndex::Posting p, int before) { return p - (WordIndex::Posting(before) << 8); });
}

} // namespace

void WordIndex::removeRows(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // A word left without rows stays in the table: it finds nothing, and
    // the next added text that holds it fills it again.
    for (Column &column : columns) {
        for (size_t k = 0; k < column.postings.size(); ++k) {
            dropPostings(column.postings[k], rows);
            for (Form &form : column.forms[k])
                dropPostings(form.rows, rows);
        }
        dropRows(
            column.irregular, rows, [](int row) { return row; }, [](int row, int before) { return row - before; });
    }
}

WordIndex::Lookup WordIndex::lookup(const QString &part)
{
    const Tables &t = tables();
    Lookup found;
    QString &word = found.word;
    QString typed;
    bool plain = true;
    bool anyTyped = false;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char16_t c = part.at(i).unicode();
        if (c == NonJoiner)
            continue;
        // A run of spaces between two letters of the script: the phrase
        // rule of the search lets it stand for a non-joiner or nothing, so
        // the parts are looked up joined and apart, and verified.
        if (c == ' ') {
            qsizetype end = i;
            while (end < part.size() && (part.at(end) == QLatin1Char(' ') || part.at(end) == QChar(NonJoiner)))
                ++end;
            if (word.isEmpty() || end == part.size() || !PersianLetters::isScriptLetter(word.back().unicode())
                || !PersianLetters::isScriptLetter(part.at(end).unicode()))
                return {};
            // Every way to join the parts is looked up; past a few, scan.
            if (word.count(QLatin1Char(' ')) + 1 >= MaxPhraseParts)
                return {};
            word += QLatin1Char(' ');
            typed += QChar(0);
            plain = false;
            i = end - 1;
            continue;
        }
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        const bool arabic = (c >= 0x0621 && c <= 0x063A) || (c >= 0x0640 && c <= 0x064A) || (c >= 0x0660 && c <= 0x0669)
            || c == 0x066E || c == 0x066F || (c >= 0x0671 && c <= 0x06D3) || c == 0x06D5 || (c >= 0x06EE && c <= 0x06FC)
            || c == 0x06FF;
        if (!ascii && !arabic)
            return {};
        if (c == PersianLetters::tatweel) {
            // The texts' tatweel goes with the letter before it; a typed one
            // is one more character a text must hold, so verify.
            qsizetype before = i - 1;
            while (before >= 0 && part.at(before).unicode() == PersianLetters::tatweel)
                --before;
            if (before < 0 || !PersianLetters::isBaseLetter(part.at(before).unicode()))
                return {};
            plain = false;
            continue;
        }
        if (c == PersianLetters::hamza) {
            // In a text it would go with the alef after it.
            qsizetype next = i + 1;
            while (next < part.size() && part.at(next).unicode() == NonJoiner)
                ++next;
            if (next < part.size() && PersianLetters::isAlefForm(part.at(next).unicode()))
                return {};
        }
        // A variant typed in the query matches only itself; the typed alef
        // wasla is left for the search to decide.
        if (c == PersianLetters::alefWasla)
            plain = false;
        const bool variant = PersianLetters::isTypedVariant(c);
        anyTyped = anyTyped || variant;
        typed += QChar(variant ? c : char16_t(0));
        word += QChar(t.fold[c]);
    }
    if (word.size() > MaxWord)
        plain = false;
    found.exact = plain;
    if (anyTyped && !found.isPhrase())
        found.typed = typed;
    return found;
}

const WordIndex::Column *WordIndex::columnAt(int c) const
{
    return c < 0 || c >= int(columns.size()) ? nullptr : &columns[size_t(c)];
}

namespace {

int findWord(const WordIndex::Column &column, const QString &word)
{
    const auto *w = reinterpret_cast<const char16_t *>(word.utf16());
    const int length = int(word.size());
    return length > WordIndex::MaxWord ? -1 : column.find(w, length, hashWord(w, length));
}

bool allows(const WordIndex::Form &form, const QString &typed)
{
    if (form.typed.size() != size_t(typed.size()))
        return false;
    for (size_t k = 0; k < form.typed.size(); ++k) {
        const char16_t wanted = typed.at(qsizetype(k)).unicode();
        if (wanted != 0 && form.typed[k] != wanted)
            return false;
    }
    return true;
}

// The rows of `from` added to `into`, counts of a row in both added up.
void unite(std::vector<WordIndex::Posting> &into, const std::vector<WordIndex::Posting> &from)
{
    std::vector<WordIndex::Posting> merged;
    merged.reserve(into.size() + from.size());
    size_t a = 0;
    size_t b = 0;
    while (a < into.size() || b < from.size()) {
        const int rowA = a < into.size() ? WordIndex::rowOf(into[a]) : INT_MAX;
        const int rowB = b < from.size() ? WordIndex::rowOf(from[b]) : INT_MAX;
        const int row = std::min(rowA, rowB);
        const int count = (rowA == row ? WordIndex::countOf(into[a++]) : 0)
            + (rowB == row ? WordIndex::countOf(from[b++]) : 0);
        merged.push_back(WordIndex::Posting(row) << 8 | WordIndex::Posting(std::min(count, 255)));
    }
    into.swap(merged);
}

std::vector<int> rowsIn(const std::vector<WordIndex::Posting> &postings)
{
    std::vector<int> rows(postings.size());
    std::transform(postings.cbegin(), postings.cend(), rows.begin(), WordIndex::rowOf);
    return rows;
}

// `into` without the rows `postings` does not hold.
void intersect(std::vector<int> &into, const std::vector<WordIndex::Posting> &postings)
{
    size_t kept = 0;
    size_t p = 0;
    for (size_t i = 0; i < into.size(); ++i) {
        const int row = into[i];
        // A short list leaps through a long one.
        if (postings.size() - p > 16 * (into.size() - i)) {
            p = size_t(std::lower_bound(postings.cbegin() + qptrdiff(p), postings.cend(), row,
                                        [](WordIndex::Posting a, int r) { return WordIndex::rowOf(a) < r; })
                       - postings.cbegin());
        } else {
            while (p < postings.size() && WordIndex::rowOf(postings[p]) < row)
                ++p;
        }
        if (p == postings.size())
            break;
        if (WordIndex::rowOf(postings[p]) == row)
            into[kept++] = row;
    }
    into.resize(kept);
}

} // namespace

std::vector<WordIndex::Posting> WordIndex::typedRows(const Column &column, int k, const QString &typed)
{
    // Only a form that writes the typed variants in their places; a text
    // that writes plain letters there holds no form at all.
    std::vector<Posting> rows;
    if (k < 0)
        return rows;
    for (const Form &form : column.forms[size_t(k)]) {
        if (allows(form, typed))
            unite(rows, form.rows);
    }
    return rows;
}

WordIndex::Candidates WordIndex::candidates(int c, const QList<Lookup> &words) const
{
    Candidates found;
    const Column *at = columnAt(c);
    if (!at)
        return found;
    const Column &column = *at;
    static const std::vector<Posting> none;
    const auto postingsOf = [&column](const QString &word) -> const std::vector<Posting> & {
        const int k = findWord(column, word);
        return k < 0 ? none : column.postings[size_t(k)];
    };
    // A phrase is held joined, or as its parts (in any order; the search
    // expression decides the rest); a typed word as the forms it allows.
    std::vector<std::vector<Posting>> owned;
    owned.reserve(size_t(words.size()));
    std::vector<const std::vector<Posting> *> lists;
    for (const Lookup &lookup : words) {
        const QString &word = lookup.word;
        if (!lookup.isPhrase()) {
            if (lookup.typed.isEmpty()) {
                lists.push_back(&postingsOf(word));
            } else {
                owned.push_back(typedRows(column, findWord(column, word), lookup.typed));
                lists.push_back(&owned.back());
            }
            continue;
        }
        // Each space may be there or not: the rows holding the words of one
        // of the ways to join the parts.
        const QStringList parts = word.split(QLatin1Char(' '));
        std::vector<Posting> either;
        for (quint32 joins = 0; joins < (quint32(1) << (parts.size() - 1)); ++joins) {
            QString group = parts.first();
            std::vector<int> rows;
            bool first = true;
            const auto take = [&](const QString &whole) {
                const std::vector<Posting> &held = postingsOf(whole);
                if (first)
                    rows = rowsIn(held);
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
            std::vector<Posting> joined(rows.size());
            std::transform(rows.cbegin(), rows.cend(), joined.begin(), [](int row) { return Posting(row) << 8 | 1; });
            unite(either, joined);
        }
        owned.push_back(std::move(either));
        lists.push_back(&owned.back());
    }
    std::sort(lists.begin(), lists.end(), [](const auto *a, const auto *b) { return a->size() < b->size(); });
    if (!lists.empty()) {
        found.rows = rowsIn(*lists.front());
        for (size_t k = 1; k < lists.size() && !found.rows.empty(); ++k)
            intersect(found.rows, *lists[k]);
    }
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

std::optional<WordIndex::Frequencies> WordIndex::frequencies(int c, const Lookup &word,
                                                             const std::vector<int> &rows) const
{
    if (word.word.isEmpty() || word.isPhrase())
        return std::nullopt;
    Frequencies found;
    found.inRows.assign(rows.size(), 0);
    const Column *column = columnAt(c);
    if (!column)
        return found;
    const int k = findWord(*column, word.word);
    if (k < 0)
        return found;
    std::vector<Posting> typed;
    if (!word.typed.isEmpty())
        typed = typedRows(*column, k, word.typed);
    const std::vector<Posting> &held = word.typed.isEmpty() ? column->postings[size_t(k)] : typed;
    found.rowsHolding = int(held.size());
    // Both lists ascend; a short list of rows leaps through a long one.
    size_t p = 0;
    for (size_t h = 0; h < rows.size() && p < held.size(); ++h) {
        if (held.size() - p > 16 * (rows.size() - h)) {
            p = size_t(std::lower_bound(held.cbegin() + qptrdiff(p), held.cend(), rows[h],
                                        [](Posting a, int r) { return rowOf(a) < r; })
                       - held.cbegin());
        } else {
            while (p < held.size() && rowOf(held[p]) < rows[h])
                ++p;
        }
        if (p < held.size() && rowOf(held[p]) == rows[h])
            found.inRows[h] = countOf(held[p]);
    }
    return found;
}

qint64 WordIndex::memoryBytes() const
{
    qint64 bytes = 0;
    for (const Column &column : columns) {
        bytes += qint64(column.characters.capacity() * sizeof(char16_t));
        bytes += qint64(column.offsets.capacity() * sizeof(quint32) + column.lengths.capacity());
        bytes += qint64(column.buckets.capacity() * sizeof(quint32));
        bytes += qint64(column.irregular.capacity() * sizeof(int));
        bytes += qint64(column.postings.capacity() * sizeof(std::vector<int>));
        bytes += qint64(column.forms.capacity() * sizeof(std::vector<Form>));
        for (const std::vector<Posting> &rows : column.postings)
            bytes += qint64(rows.capacity() * sizeof(Posting));
        for (const std::vector<Form> &forms : column.forms) {
            for (const Form &form : forms)
                bytes += qint64(sizeof(Form) + form.typed.capacity() * sizeof(char16_t)
                                + form.rows.capacity() * sizeof(Posting));
        }
    }
    return bytes;
}
