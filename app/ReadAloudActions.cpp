#include "app/ReadAloudActions.h"

#include "app/ReadAloud.h"
#include "app/WindowAction.h"

#include <QAction>
#include <QTextEdit>

ReadAloudActions::ReadAloudActions(QWidget *window, std::function<QTextEdit *()> front)
    : QObject(window)
    , readAloud(new ReadAloud(this))
{
    readAct = WindowAction::make(window, QStringLiteral("readAloudAct"), QStringLiteral(u"خواندن با صدا"),
                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    stopAct = WindowAction::make(window, QStringLiteral("stopReadingAct"), QStringLiteral(u"توقف خواندن"),
                                 {QKeySequence(Qt::Key_Escape)});
    // Enabled only while reading, so that Escape keeps its other uses.
    stopAct->setEnabled(false);

    connect(readAct, &QAction::triggered, this, [this, front = std::move(front)] {
        switch (readAloud->state()) {
        case ReadAloud::State::Idle: readAloud->read(front()); break;
        // Esc stops the wait for the service.
        case ReadAloud::State::Starting: break;
        case ReadAloud::State::Speaking: readAloud->pause(); break;
        case ReadAloud::State::Paused: readAloud->resume(); break;
        }
    });
    connect(stopAct, &QAction::triggered, readAloud, &ReadAloud::stop);
    connect(readAloud, &ReadAloud::stateChanged, this, [this](ReadAloud::State state) {
        switch (state) {
        case ReadAloud::State::Idle: readAct->setText(QStringLiteral(u"خواندن با صدا")); break;
        case ReadAloud::State::Starting: readAct->setText(QStringLiteral(u"در انتظار سرویس گفتار…")); break;
        case ReadAloud::State::Speaking: readAct->setText(QStringLiteral(u"مکث")); break;
        case ReadAloud::State::Paused: readAct->setText(QStringLiteral(u"ادامه خواندن")); break;
        }
        stopAct->setEnabled(state != ReadAloud::State::Idle);
    });
    connect(readAloud, &ReadAloud::message, this, &ReadAloudActions::message);
}
