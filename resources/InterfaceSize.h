#pragma once

class QWidget;

// The size of the interface's own text (tree, lists, forms, query box,
// labels, captions), in steps between the two bounds. The reading panes
// keep their own zoom and are left alone.
namespace InterfaceSize {

inline constexpr int Smallest = 10;
inline constexpr int Largest = 20;
inline constexpr int Step = 2;

// `size` moved by `steps` steps, within the bounds.
int stepped(int size, int steps);
// Gives every widget below `root` but those that keep their own size (and
// what lies inside them) the program's face at `pixelSize`.
void apply(QWidget *root, int pixelSize);
// Marks `widget` as one that sizes its text itself, as a reading pane does
// with its zoom: apply() leaves it and its children alone.
void keepOwnSize(QWidget *widget);

} // namespace InterfaceSize
