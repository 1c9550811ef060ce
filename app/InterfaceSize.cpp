/*
 * Computes bounded text sizes and sets the font on each widget below a root, passing over reading
 * panes and their contents.
 */
#include "app/InterfaceSize.h"

#include "app/ReadingPane.h"
#include "resources/AppFonts.h"

#include <QWidget>

#include <algorithm>

namespace InterfaceSize {

int stepped(int size, int steps)
{
    // From 20, one step up gives 22, clamped to 20.
    return std::clamp(size + steps * Step, Smallest, Largest);
}

void apply(QWidget *root, int pixelSize)
{
    const QFont face = AppFonts::font(std::clamp(pixelSize, Smallest, Largest));
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        bool reading = false;
        // Starts at the widget itself, so the pane is skipped too.
        for (QWidget *at = widget; at && at != root && !reading; at = at->parentWidget())
            reading = qobject_cast<ReadingPane *>(at);
        if (!reading)
            widget->setFont(face);
    }
}

} // namespace InterfaceSize
