#pragma once

#include <QString>

// Stored names come from outside and may be of any length; tab labels and
// list captions show at most a line's worth and keep the whole name for the
// tool tip.
namespace DisplayText {

inline constexpr int MaxLabelLength = 80;
// A row of the library tree, which has the dock's width and scrolls: its
// name whole up to this length. Longer ones take the view seconds and
// hundreds of megabytes to measure.
inline constexpr int MaxRowLength = 500;

// `name` itself when short enough, else its first characters and an ellipsis.
QString shortLabel(const QString &name);
// The same at the tree row's length.
QString rowLabel(const QString &name);

} // namespace DisplayText
