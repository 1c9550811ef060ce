#include "ModalAnswerer.h"

#include "resources/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMetaEnum>
#include <QPushButton>
#include <QTest>

namespace {

ModalAnswerer *&inCharge()
{
    static ModalAnswerer *answerer = nullptr;
    return answerer;
}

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

// What MessageBox would have shown for `question`.
SeenModal record(const Question &question, QWidget *parent, bool asks)
{
    SeenModal seen;
    seen.title = question.title;
    seen.text = question.text;
    seen.parentless = !parent;
    switch (question.kind) {
    case Question::Kind::Information: seen.icon = QMessageBox::Information; break;
    case Question::Kind::Warning: seen.icon = QMessageBox::Warning; break;
    case Question::Kind::Question: seen.icon = QMessageBox::Question; break;
    case Question::Kind::Critical: seen.icon = QMessageBox::Critical; break;
    case Question::Kind::About: seen.icon = QMessageBox::NoIcon; break;
    }
    seen.buttons = asks ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    seen.preselected = !asks ? QMessageBox::Ok : question.yesPreselected ? QMessageBox::Yes : QMessageBox::No;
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

QString described(const QString &kind, const SeenModal &seen)
{
    return kind + QStringLiteral(" \"") + seen.line() + QLatin1Char('"');
}

} // namespace

ModalAnswerer::ModalAnswerer()
    : failed(fail)
    , outer(inCharge())
{
    inCharge() = this;
    MessageBox::setAnswerer([](const Question &question, QWidget *parent, MessageBox::Buttons buttons) {
        return inCharge()->answer(question, parent, buttons == MessageBox::Buttons::YesNo);
    });
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
    timer.start();
}

ModalAnswerer::~ModalAnswerer()
{
    inCharge() = outer;
    if (!outer)
        MessageBox::setAnswerer({});
    if (!steps.isEmpty() && !QTest::currentTestFailed())
        failed(QStringLiteral("no window came for the answer queued as ") + steps.first().expected);
}

ModalAnswerer &ModalAnswerer::press(QMessageBox::StandardButton button, const QString &title, const QString &text)
{
    return queueBox(button, boxExpectation(button, title, text, true), [=](const SeenModal &box) -> QString {
        if (!title.isNull() && box.title != title)
            return QStringLiteral("another title");
        if (!text.isNull() && box.text != text)
            return QStringLiteral("another text");
        return QString();
    });
}

ModalAnswerer &ModalAnswerer::pressStarting(QMessageBox::StandardButton button, const QString &title,
                                            const QString &textStart)
{
    return queueBox(button, boxExpectation(button, title, textStart, false), [=](const SeenModal &box) -> QString {
        if (box.title != title)
            return QStringLiteral("another title");
        if (!box.text.startsWith(textStart))
            return QStringLiteral("another text");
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

ModalAnswerer &ModalAnswerer::queueBox(QMessageBox::StandardButton button, const QString &expected,
                                       const BoxCheck &check)
{
    Queued step;
    step.expected = expected;
    step.box = check;
    step.button = button;
    steps.append(step);
    return *this;
}

ModalAnswerer &ModalAnswerer::queueWindow(const QString &expected, const WindowStep &window)
{
    Queued step;
    step.expected = expected;
    step.window = window;
    steps.append(step);
    return *this;
}

bool ModalAnswerer::answer(const Question &question, QWidget *parent, bool asks)
{
    shown.append(record(question, parent, asks));
    const SeenModal &box = shown.last();
    // The box stood in front of whatever window was up: a window that shows
    // again after it (a form opened once more) is a new showing.
    current = nullptr;
    if (whileShowing)
        whileShowing();
    const QString seen = described(QStringLiteral("MessageBox"), box);
    // A wrong box is answered No: nothing it asks about goes ahead.
    if (steps.isEmpty()) {
        failed(QStringLiteral("unexpected window ") + seen);
        return false;
    }
    const Queued next = steps.takeFirst();
    QString why = next.box ? next.box(box) : QStringLiteral("a message box");
    if (why.isEmpty() && !(box.buttons & next.button))
        why = QStringLiteral("no such button");
    if (!why.isEmpty()) {
        failed(QStringLiteral("expected ") + next.expected + QStringLiteral(", got ") + seen + QStringLiteral(": ")
               + why);
        return false;
    }
    return next.button == QMessageBox::Yes || next.button == QMessageBox::Ok;
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && !modal->isVisible())
        return;
    // The same window stays active until its loop has ended: answer it once.
    if (modal == current)
        return;
    current = modal;
    if (!modal)
        return;
    shown.append(record(modal));
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (whileShowing && box)
        whileShowing();
    const QString seen = described(QString::fromLatin1(modal->metaObject()->className()), shown.last());
    if (steps.isEmpty()) {
        closeWindow(modal);
        failed(QStringLiteral("unexpected window ") + seen);
        return;
    }
    const Queued next = steps.takeFirst();
    QString why;
    if (next.window) {
        why = next.window(modal);
    } else if (!box) {
        why = QStringLiteral("no message box");
    } else {
        why = next.box(shown.last());
        QAbstractButton *pressed = why.isEmpty() ? box->button(next.button) : nullptr;
        if (why.isEmpty() && !pressed)
            why = QStringLiteral("no such button");
        if (pressed)
            pressed->click();
    }
    if (!why.isEmpty()) {
        closeWindow(modal);
        failed(QStringLiteral("expected ") + next.expected + QStringLiteral(", got ") + seen + QStringLiteral(": ")
               + why);
    }
}
