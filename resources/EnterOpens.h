#pragma once

#include <functional>

class QWidget;

// Return and Enter typed in a view do what a click on its current row does.
// Not its activated(): a double click sends that after the click's own.
namespace EnterOpens {

// Calls `open` when Return or Enter is typed in `view`, for the view's life.
void follow(QWidget *view, std::function<void()> open);

} // namespace EnterOpens
