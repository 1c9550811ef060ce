#include "resources/InterfaceSize.h"

#include "resources/AppFonts.h"

#include <QWidget>

#include <algorithm>

namespace InterfaceSize {

namespace {
constexpr char OwnSizeProperty[] = "sorvandKeepsOwnTextSize";
}

int stepped(int size, int steps)
{
    return std::clamp(size + steps * Step, Smallest, Largest);
}

void apply(QWidget *root, int pixelSize)
{
    const QFont face = AppFonts::font(std::clamp(pixelSize, Smallest, Largest));
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        bool own = false;
        for (QWidget *at = widget; at && at != root && !own; at = at->parentWidget())
            own = at->property(OwnSizeProperty).toBool();
        if (!own)
            widget->setFont(face);
    }
}

void keepOwnSize(QWidget *widget)
{
    widget->setProperty(OwnSizeProperty, true);
}

} // namespace InterfaceSize
