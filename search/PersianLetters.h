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

} // namespace PersianLetters
