#include "app/NoteFinder.h"

#include "app/ReadingPlace.h"
#include "search/ReadingPane.h"
#include "store/LibraryAccess.h"

#include <QTextDocument>

NoteFinder::NoteFinder(LibraryAccess *library, QObject *parent)
    : QObject(parent)
    , library(library)
    , renderer(std::make_unique<ReadingPane>())
{
    connect(library, &LibraryAccess::itemsChanged, this, [this](const QStringList &ids) {
        for (auto answer = answers.begin(); answer != answers.end();) {
            if (ids.contains(answer->textId))
                answer = answers.erase(answer);
            else
                ++answer;
        }
    });
}

NoteFinder::~NoteFinder() = default;

bool NoteFinder::found(const StudyNote &note)
{
    const auto known = answers.constFind(note.uid);
    if (known != answers.constEnd())
        return known->found;
    bool there = false;
    if (library->isText(note.textId)) {
        renderer->showTexts(library->itemTexts(note.textId));
        there = ReadingPlace::locate(note.anchor, renderer->document()->toPlainText()).found();
    }
    answers.insert(note.uid, {note.textId, there});
    return there;
}
