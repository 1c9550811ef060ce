#pragma once

#include <QString>

// Stored names come from outside and may be of any length; tab labels and
// list captions show at most a line's worth and keep the whole name for the
// tool tip.
namespace DisplayText {

inline constexpr int MaxLabelLength = 80;

// `name` itself when short enough, else its first characters and an ellipsis.
QString shortLabel(const QString &name);

} // namespace DisplayText
