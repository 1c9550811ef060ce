/*
 * Answers one style hint itself and leaves the others to the style it wraps.
 */
#include "app/PlainMnemonicStyle.h"

#include <QApplication>

int PlainMnemonicStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                  QStyleHintReturn *returnData) const
{
    if (hint == SH_UnderlineShortcut)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void PlainMnemonicStyle::install()
{
    // The check avoids a second wrapping. The base is passed by name because setStyle() deletes
    // the old style object.
    if (!qobject_cast<PlainMnemonicStyle *>(QApplication::style()))
        QApplication::setStyle(new PlainMnemonicStyle(QApplication::style()->name()));
}
