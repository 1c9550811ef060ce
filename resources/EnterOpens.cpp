#include "resources/EnterOpens.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

class EnterFilter : public QObject
{
public:
    EnterFilter(QWidget *view, std::function<void()> open)
        : QObject(view)
        , open(std::move(open))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        open();
        return true;
    }

private:
    std::function<void()> open;
};

} // namespace

namespace EnterOpens {

void follow(QWidget *view, std::function<void()> open)
{
    new EnterFilter(view, std::move(open));
}

} // namespace EnterOpens
