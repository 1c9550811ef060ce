#pragma once

#include "search/PersianLetters.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

// Compiles the program's search patterns so that they keep the meaning they
// were written for: letters, digits, vowel marks and underscore are word
// characters, whatever the regular-expression library thinks of marks.
class SearchExpression
{
public:
    enum class Use {
        Filter, // case-insensitive, "." crosses line breaks
        Highlight // case-sensitive
    };

    // The pattern with \b \B \w \W rewritten as explicit classes over
    // [\p{L}\p{N}\p{M}_]. Escaped backslashes, \Q…\E and (?#…) are left alone.
    static QString translateWordEscapes(const QString &pattern);

    // What a text holds of the characters its letters may carry or stand
    // for, from the most to the least: each kind's compiled forms are good
    // for texts of that kind and of every kind after it.
    enum class TextMarks : char {
        // The Quran's script: its marks, signs or small letters, the
        // tatweel, the alef wasla or a lone hamza before an alef; or not known.
        Quranic,
        Any, // vowel marks, perhaps non-joiners too
        NonJoinersOnly, // zero-width non-joiners but no vowel mark
        None
    };

    // The pattern compiled with the meaning a folded term has in any text:
    // its letter groups and mark groups also take what the Quran's script
    // writes for them (PersianLetters.h).
    static QRegularExpression compile(const QString &pattern, Use use);
    // A term for which standsAlone() holds, compiled for the filter as one
    // or more expressions: a text has a match of compile(term, Use::Filter)
    // exactly when it has a match of one of them, and they find it faster.
    // With `marks` other than Quranic they are only good for texts of that
    // kind or a later one: the groups then shrink to what such a text can hold.
    static QList<QRegularExpression> compileLoneTerm(const QString &term, TextMarks marks = TextMarks::Quranic);

    // The vowel marks and the zero-width non-joiner that may follow a
    // letter, as the alternation the folded terms carry after every base letter.
    static QString markGroup();
    // The group a plain letter of the query becomes: the letter and its forms.
    static QString variantGroup(const PersianLetters::Variant &variant);
    static TextMarks marksIn(QStringView text);
    // The letters that may carry marks, as bits: those `text` holds, and
    // those it has right before a non-joiner. In a text without vowel marks,
    // a non-joiner can only join a term's letters when the term holds the
    // letter before it.
    static quint64 markLetters(QStringView text);
    static quint64 lettersBeforeNonJoiners(QStringView text);

    // True when `term` means the same on its own as inside "(?=.*term)" next
    // to other terms: balanced groups, closed brackets, no top-level "|", and
    // nothing that refers across terms or reaches past its own group
    // (back-references, \Q, (?…) and (*…) constructs, \K, \G).
    static bool standsAlone(const QString &term);
};
