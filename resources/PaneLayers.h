#pragma once

#include <QList>
#include <QTextEdit>

// The marks drawn over a pane's text without changing its document (the
// reader's highlights, the paragraph read aloud), each kept in a layer of
// its own so that one does not wipe out another. Later layers are drawn over
// earlier ones.
namespace PaneLayers {

enum class Layer { Highlights, ReadAloud };

void set(QTextEdit *pane, Layer layer, const QList<QTextEdit::ExtraSelection> &marks);

} // namespace PaneLayers
