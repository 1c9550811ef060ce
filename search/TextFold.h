#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A text in the form the search compares: each letter form of a group as its
// plain letter (PersianLetters), vowel marks, non-joiners and the tatweel
// dropped, Latin case folded, and every run of blanks or line breaks one
// space. For finding a reader's words again after the text was edited.
namespace TextFold {

// The folded `text`; `origin`, when given, receives for each character of
// the result the position in `text` it came from.
QString fold(QStringView text, QList<int> *origin = nullptr);

} // namespace TextFold
