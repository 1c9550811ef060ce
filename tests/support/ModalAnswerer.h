#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

struct Question;

// What a modal window showed as it came up; the box fields stay empty for a
// window that is no message box.
struct SeenModal
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton preselected = QMessageBox::NoButton;
    bool parentless = false;

    // "title|text", the form the tests compare.
    QString line() const { return title + QLatin1Char('|') + text; }
};

// Answers the modal windows of one flow in the order they are queued, while
// it lives. The program's message boxes are answered where they are asked,
// through MessageBox's answerer, and never shown; other modal windows (the
// forms, the file and print dialogs, a box the toolkit shows itself) are
// found by a short timer and handed to their answer. A window nobody queued
// an answer for, a box of another title or text than expected, or a window
// of another kind fails the running test and is closed (a box is answered
// No), so a wrong flow fails instead of hanging or being agreed to. An
// answer still queued when the answerer goes fails the test too: a question
// that should have been asked was not.
class ModalAnswerer
{
public:
    ModalAnswerer();
    ~ModalAnswerer();

    ModalAnswerer(const ModalAnswerer &) = delete;
    ModalAnswerer &operator=(const ModalAnswerer &) = delete;

    // Expects a message box and presses `button` on it. A null `title` or
    // `text` is not checked (the test reads seen() instead).
    ModalAnswerer &press(QMessageBox::StandardButton button, const QString &title = QString(),
                         const QString &text = QString());
    // The same for a box whose text only starts as given (it names a file or
    // a network error).
    ModalAnswerer &pressStarting(QMessageBox::StandardButton button, const QString &title, const QString &textStart);
    // Expects a modal window of type W and hands it to `answer`, which must
    // close it.
    template <class W> ModalAnswerer &handle(const std::function<void(W *)> &answer)
    {
        return queueWindow(QString::fromLatin1(W::staticMetaObject.className()), [answer](QWidget *modal) -> QString {
            auto *window = qobject_cast<W *>(modal);
            if (!window)
                return QStringLiteral("a window of another kind: ")
                    + QString::fromLatin1(modal->metaObject()->className());
            answer(window);
            return QString();
        });
    }

    // Runs while every box is showing, before it is answered.
    std::function<void()> whileShowing;
    // Told why a window was wrong; fails the running test unless a program
    // outside the test framework (a driver run by a test) reports it itself.
    std::function<void(const QString &)> failed;

    const QList<SeenModal> &seen() const { return shown; }
    // "title|text" of every window seen, in order.
    QStringList lines() const;
    // The last window seen (an empty record when none was).
    SeenModal last() const { return shown.value(shown.size() - 1); }
    bool done() const { return steps.isEmpty(); }

private:
    // A step returns why the window is not the one expected, or nothing.
    using WindowStep = std::function<QString(QWidget *)>;
    using BoxCheck = std::function<QString(const SeenModal &)>;
    struct Queued
    {
        QString expected;
        // A box step: what to check, and the button to press.
        BoxCheck box;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        // Any other modal window.
        WindowStep window;
    };
    ModalAnswerer &queueBox(QMessageBox::StandardButton button, const QString &expected, const BoxCheck &check);
    ModalAnswerer &queueWindow(const QString &expected, const WindowStep &step);
    // A box of the program's, asked through MessageBox; `asks` for Yes and
    // No, otherwise it has one OK.
    bool answer(const Question &question, QWidget *parent, bool asks);
    void poll();

    QList<Queued> steps;
    QList<SeenModal> shown;
    QTimer timer;
    QPointer<QWidget> current;
    // The answerer that was in charge before this one, back in charge after.
    ModalAnswerer *outer;
};
