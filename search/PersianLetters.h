#pragma once

#include <QChar>

#include <array>
#include <cstddef>
#include <string_view>

// The letter tables every part of the search folds by: the term fold, the
// expression compiler and the word index read them here, so that a text the
// scan finds is the text the index finds.
namespace PersianLetters {

// The letters that may be followed by vowel marks in a text. Hamza, alef
// maksura, Latin letters and digits are not among them.
inline constexpr std::u16string_view baseLetters = u"\u0636\u0635\u062B\u0642\u0641\u063A\u0639\u0647\u0629\u062E"
                                                   u"\u062D\u062C\u0686\u0634\u0633\u06CC\u064A\u0628\u0644\u0627"
                                                   u"\u0622\u0623\u0625\u0626\u062A\u0646\u0645\u06A9\u0643\u06AF"
                                                   u"\u0638\u0637\u0632\u0631\u0630\u062F\u067E\u0648\u0624\u0698";

// Two forms of one letter: a query's Persian yeh and keheh become the
// Arabic yeh and kaf before anything else.
struct SameLetter
{
    char16_t persian;
    char16_t arabic;
};
inline constexpr SameLetter sameLetters[] = {{0x06CC, 0x064A}, {0x06A9, 0x0643}};

// A plain query letter also matches the other forms of its group. Listed in
// the order they are expanded; no group holds a letter expanded after it.
struct Variant
{
    char16_t letter;
    // Every form the letter matches, in the order the group lists them.
    std::u16string_view forms;
};
inline constexpr Variant variants[] = {
    {0x0648, u"\u0648\u0624"}, {0x0627, u"\u0622\u0623\u0625\u0627"},
    {0x0643, u"\u0643\u06A9"}, {0x064A, u"\u0649\u064A\u06CC"},
    {0x0647, u"\u0647\u0629"},
};

// The vowel marks a text may carry after a base letter, in the order of the
// mark group: shadda, fatha, kasra, damma, the three tanweens, sukun and
// superscript alef.
inline constexpr std::u16string_view vowelMarks = u"\u0651\u064E\u0650\u064F\u064B\u064D\u064C\u0652\u0670";

inline constexpr char16_t nonJoiner = 0x200C;

// What a query loses before it is folded, deleted in this order. A lone
// fatha goes before the pair that starts with a non-joiner, so that pair is
// never found.
inline constexpr std::u16string_view strippedFromQuery[] = {
    u"\u0652", u"\u064C", u"\u064D",       u"\u064B",       u"\u064F",       u"\u0650",
    u"\u064E", u"\u0651", u"\u200C\u064E", u"\u200C\u0670", u"\u200C\u0653",
};

constexpr bool isBaseLetter(char16_t c)
{
    return baseLetters.find(c) != std::u16string_view::npos;
}

// A letter of the Arabic script, the run of spaces between two of which a
// query may also find written with a non-joiner or with nothing.
inline bool isScriptLetter(char16_t c)
{
    const QChar letter(c);
    return letter.isLetter() && letter.script() == QChar::Script_Arabic;
}

constexpr bool isVowelMark(char16_t c)
{
    // Called for every character of every text: most are turned away by
    // the range alone.
    return c >= 0x064B && c <= 0x0670 && vowelMarks.find(c) != std::u16string_view::npos;
}

// The plain letter whose query form also matches `c`; `c` itself otherwise.
constexpr char16_t plainLetter(char16_t c)
{
    for (const Variant &variant : variants) {
        if (variant.forms.find(c) != std::u16string_view::npos)
            return variant.letter;
    }
    return c;
}

// A form of a group typed in the query: it matches only itself.
constexpr bool isTypedVariant(char16_t c)
{
    for (const SameLetter &same : sameLetters) {
        if (same.persian == c)
            return false;
    }
    return plainLetter(c) != c;
}

namespace detail {

constexpr std::size_t formsBesideBaseLetters()
{
    std::size_t count = 0;
    for (const Variant &variant : variants) {
        for (const char16_t c : variant.forms)
            count += isBaseLetter(c) ? 0 : 1;
    }
    return count;
}

} // namespace detail

// Every letter a folded term lets carry marks: the base letters, and the
// forms a plain letter's group adds after them (alef maksura in the yeh
// group, which the group's marks follow like any other form).
inline constexpr auto markCarriers = [] {
    std::array<char16_t, baseLetters.size() + detail::formsBesideBaseLetters()> letters{};
    std::size_t next = 0;
    for (const char16_t c : baseLetters)
        letters[next++] = c;
    for (const Variant &variant : variants) {
        for (const char16_t c : variant.forms) {
            if (!isBaseLetter(c))
                letters[next++] = c;
        }
    }
    return letters;
}();

// The Quran's script as texts write it. A query keeps the rules above; what
// grows is what a text may hold for them: the alef wasla stands where a
// reader types alef, the Quranic marks and signs and the tatweel are read
// past like vowel marks, small letters stand for their letter or for
// nothing, and a lone hamza directly before an alef reads as that alef.
inline constexpr char16_t alefWasla = 0x0671;
inline constexpr char16_t hamza = 0x0621;
inline constexpr char16_t tatweel = 0x0640;
// Every character of the Quran's script named here lies between hamza and this.
inline constexpr char16_t lastQuranic = 0x06ED;

// Read past after a letter, like the vowel marks; the small letters below
// are read past too. U+06DE and U+06E9 are symbols, not marks.
struct Range
{
    char16_t first;
    char16_t last;
};
inline constexpr Range quranicMarks[] = {{0x0653, 0x065F}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
                                         {0x06E8, 0x06E8}, {0x06EA, 0x06ED}, {tatweel, tatweel}};

// A small letter and the letter it may stand for. The small high yeh
// U+06E7 is among the Quranic marks as well: read as nothing it is one, so
// it is a small letter like the small yeh, whose two readings cover both.
struct SmallLetter
{
    char16_t small;
    char16_t letter;
};
inline constexpr SmallLetter smallLetters[] = {{0x0670, 0x0627}, {0x06E5, 0x0648}, {0x06E6, 0x064A}, {0x06E7, 0x064A}};

// The forms of alef a lone hamza may stand before.
inline constexpr std::u16string_view alefForms = u"\u0622\u0623\u0625\u0627\u0671";

// The Quran's script writes the alef with madda as a lone hamza before a
// plain alef, marks between: a typed alef with madda finds that too.
inline constexpr char16_t alefMadda = 0x0622;
inline constexpr char16_t plainAlef = 0x0627;

constexpr bool isQuranicMark(char16_t c)
{
    for (const Range &range : quranicMarks) {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

// The letter a small letter may stand for, or 0.
constexpr char16_t smallLetterOf(char16_t c)
{
    for (const SmallLetter &small : smallLetters) {
        if (small.small == c)
            return small.letter;
    }
    return 0;
}

// What a text may have after a letter and a search reads past: the vowel
// marks, the Quranic marks and the small letters (read as nothing).
constexpr bool isReadPast(char16_t c)
{
    return isVowelMark(c) || isQuranicMark(c) || smallLetterOf(c) != 0;
}

constexpr bool isAlefForm(char16_t c)
{
    return alefForms.find(c) != std::u16string_view::npos;
}

} // namespace PersianLetters
