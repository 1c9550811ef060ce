#pragma once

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

    // Which of the characters of markGroup() a text holds.
    enum class TextMarks : char {
        Any, // vowel marks, perhaps non-joiners too
        NonJoinersOnly, // zero-width non-joiners but no vowel mark
        None
    };

    static QRegularExpression compile(const QString &pattern, Use use);
    // A term for which standsAlone() holds, compiled for the filter as one
    // or more expressions: a text has a match of compile(term, Use::Filter)
    // exactly when it has a match of one of them, and they find it faster.
    // With `marks` other than Any they are only good for texts of that kind:
    // each "markGroup()*" then shrinks to what such a text can hold.
    static QList<QRegularExpression> compileLoneTerm(const QString &term, TextMarks marks = TextMarks::Any);

    // The vowel marks and the zero-width non-joiner that may follow a
    // letter, as the alternation the folded terms carry after every base letter.
    static QString markGroup();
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
