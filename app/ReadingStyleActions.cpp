#include "app/ReadingStyleActions.h"

#include "app/ReadingStyleDialog.h"
#include "app/WindowAction.h"
#include "resources/ReadingLook.h"

#include <QAction>
#include <QTextEdit>

ReadingStyleActions::ReadingStyleActions(QWidget *window, const QList<QTextEdit *> &panes)
    : QObject(window)
    , window(window)
    , panes(panes)
{
    open = WindowAction::make(window, QStringLiteral("readingStyleAct"), QStringLiteral(u"قلم و فاصله خطوط…"), {});
    connect(open, &QAction::triggered, this, &ReadingStyleActions::choose);
    for (QTextEdit *pane : panes)
        new ReadingLook(pane);
}

void ReadingStyleActions::setStyle(const ReadingStyle &style)
{
    const ReadingStyle bounded = style.bounded();
    const bool other = bounded != current;
    current = bounded;
    for (QTextEdit *pane : std::as_const(panes))
        ReadingLook::of(pane)->setStyle(current);
    if (other)
        emit changed(current);
}

void ReadingStyleActions::choose()
{
    const int size = panes.isEmpty() ? 14 : panes.first()->font().pixelSize();
    ReadingStyleDialog dialog(current, size, window);
    if (dialog.exec() == QDialog::Accepted)
        setStyle(dialog.style());
}
