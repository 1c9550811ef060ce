#pragma once

class QString;
class QWidget;

// Tells assistive technology what just happened, beside what the window
// shows: a screen reader says it even when the focus is elsewhere.
namespace Announcer {

// Announces `text` at `widget`, whose accessible description it becomes.
void announce(QWidget *widget, const QString &text);

} // namespace Announcer
