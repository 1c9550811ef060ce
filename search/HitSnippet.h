#pragma once

#include <QString>
#include <QStringList>

// A short piece of a hit's text around its first highlighted match, as rich
// text with every match of the searched terms marked, for the result list.
namespace HitSnippet {

// Characters kept before and after the first match.
inline constexpr int Before = 40;
inline constexpr int After = 80;

// `text` is a stored text, plain or rich; `terms` are the folded terms of
// the search, matched as the reading pane's highlighter matches them. A text
// without a match gives its beginning. Nothing in the text is loaded.
QString html(const QString &text, const QStringList &terms);

// The text as the reading pane shows it, without loading anything it names.
QString shownText(const QString &text);

} // namespace HitSnippet
