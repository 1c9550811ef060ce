/*
 * Watches for modal windows from a timer and plays one queued answer against each. press(),
 * pressStarting() and handle() wrap their checks in a step and append it to the queue; poll()
 * records a new window, takes the first step and runs it. The timer keeps firing inside the event
 * loop of a blocking exec(), which is how a box gets answered while the code that opened it waits.
 * A mismatch, or a window with no step left, closes the window and is reported through failed.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMetaEnum>
#include <QPushButton>
#include <QTest>

namespace {

SeenModal record(QWidget *modal)
{
    SeenModal seen;
    seen.title = modal->windowTitle();
    seen.parentless = !modal->parent();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.preselected = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    }
    return seen;
}

// Marks the running test as failed but does not leave it; the code under test goes on after the
// window is closed.
void fail(const QString &why)
{
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

// A dialog gets reject() because a message box ignores close() when it has no button to escape
// with, and its loop would then go on.
void closeWindow(QWidget *modal)
{
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

QString boxExpectation(QMessageBox::StandardButton button, const QString &title, const QString &text, bool whole)
{
    return QStringLiteral("a box \"%1|%2%3\" answered %4")
        .arg(title.isNull() ? QStringLiteral("*") : title, text.isNull() ? QStringLiteral("*") : text,
             whole ? QString() : QStringLiteral("..."))
        .arg(QString::fromLatin1(QMetaEnum::fromType<QMessageBox::StandardButtons>().valueToKey(button)));
}

} // namespace

ModalAnswerer::ModalAnswerer()
    : failed(fail)
{
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
    timer.start();
}

ModalAnswerer::~ModalAnswerer()
{
    if (!steps.isEmpty() && !QTest::currentTestFailed())
        failed(QStringLiteral("no window came for the answer queued as ") + steps.first().expected);
}

ModalAnswerer &ModalAnswerer::press(QMessageBox::StandardButton button, const QString &title, const QString &text)
{
    const QString expected = boxExpectation(button, title, text, true);
    return queue(expected, [=](QWidget *modal) -> QString {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return QStringLiteral("no message box");
        if (!title.isNull() && box->windowTitle() != title)
            return QStringLiteral("another title");
        if (!text.isNull() && box->text() != text)
            return QStringLiteral("another text");
        QAbstractButton *pressed = box->button(button);
        if (!pressed)
            return QStringLiteral("no such button");
        pressed->click();
        return QString();
    });
}

// Unlike in press(), a null title is no wildcard here: it is compared as an empty one.
ModalAnswerer &ModalAnswerer::pressStarting(QMessageBox::StandardButton button, const QString &title,
                                            const QString &textStart)
{
    const QString expected = boxExpectation(button, title, textStart, false);
    return queue(expected, [=](QWidget *modal) -> QString {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return QStringLiteral("no message box");
        if (box->windowTitle() != title)
            return QStringLiteral("another title");
        if (!box->text().startsWith(textStart))
            return QStringLiteral("another text");
        QAbstractButton *pressed = box->button(button);
        if (!pressed)
            return QStringLiteral("no such button");
        pressed->click();
        return QString();
    });
}

QStringList ModalAnswerer::lines() const
{
    QStringList all;
    for (const SeenModal &seen : shown)
        all.append(seen.line());
    return all;
}

ModalAnswerer &ModalAnswerer::queue(const QString &expected, const Step &step)
{
    steps.append({expected, step});
    return *this;
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && !modal->isVisible())
        return;
    // The same window stays active until its loop has ended: answer it once.
    if (modal == current)
        return;
    // The QPointer turns null when the window is deleted, so a later window at the same address is
    // not taken for the one already answered. Storing null while nothing is modal lets a box that
    // is shown again be answered again.
    current = modal;
    if (!modal)
        return;
    shown.append(record(modal));
    if (whileShowing && qobject_cast<QMessageBox *>(modal))
        whileShowing();
    // Built before the step runs, since the step may close and delete the window it describes.
    const QString seen = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"")
        + shown.last().line() + QLatin1Char('"');
    if (steps.isEmpty()) {
        closeWindow(modal);
        failed(QStringLiteral("unexpected window ") + seen);
        return;
    }
    // Removed even if the step then finds a mismatch, so a wrong window uses up one answer and the
    // next window meets the following one.
    const Queued next = steps.takeFirst();
    const QString why = next.step(modal);
    if (!why.isEmpty()) {
        closeWindow(modal);
        failed(QStringLiteral("expected ") + next.expected + QStringLiteral(", got ") + seen + QStringLiteral(": ")
               + why);
    }
}
