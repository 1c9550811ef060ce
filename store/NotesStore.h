#pragma once

#include "store/StudyNote.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class DBConnection;

// The reader's highlights and notes, in an SQLite file of their own in the
// working directory (WorkingFiles::Notes), apart from the library that
// updates replace. Every change is one transaction. A file that is damaged
// or is not ours is set aside under a dated name, never written into; a name
// that is a link, a FIFO or anything but a plain file is left alone, and
// notes are then not kept this time.
class NotesStore : public QObject
{
    Q_OBJECT

public:
    explicit NotesStore(QObject *parent = nullptr);
    ~NotesStore() override;

    enum class Opened {
        Ready, // the notes of an earlier run
        Created, // none yet: it is made with the first note
        SetAside, // a bad file was kept aside and a new one made
        Refused, // the name is no plain file of ours: nothing kept this run
        Failed, // the file could not be opened or made (locked, no room)
    };
    struct Outcome
    {
        Opened how = Opened::Failed;
        // What the reader is told, in Persian; empty for Ready and Created.
        QString message;
        // The name the bad file was kept under.
        QString keptAs;
    };
    // A file another program holds locked is waited for `busyMs`, then
    // left as it is.
    Outcome open(const QString &path, int busyMs = 5000);
    // Whether notes can be kept: the file is open, or may be made.
    bool isOpen() const;

    // Newest first.
    QList<StudyNote> all() const;
    QList<StudyNote> forText(const QString &textId) const;

    // Stores `note` as a new one: gives it its row, an identity when it has
    // none and its times when unset. False when nothing was stored.
    bool add(StudyNote &note);
    // Stores the colour, note, words and reference of the stored `note`.
    bool update(StudyNote &note);
    bool remove(qint64 row);

    // Adds each of `notes` that the file does not hold yet: the same
    // identity, or the same words at the same place of the same text, is one
    // note, which takes the imported colour and note only when they are newer.
    // One transaction; nothing when it failed.
    struct Merged
    {
        int added = 0;
        int updated = 0;
        int unchanged = 0;
    };
    std::optional<Merged> merge(const QList<StudyNote> &notes);

    // The engine's message of the last failure.
    QString lastError() const;

    // The value the file carries to say it is ours (PRAGMA application_id).
    static constexpr int ApplicationId = 0x53524e54;

signals:
    // After a change was committed.
    void changed();

private:
    // Why the file open on `db` is not a usable notes file, or empty.
    QString unusable();
    // Opens the file, making it first when it is not there yet.
    bool ensureFile();
    bool createSchema();
    QList<StudyNote> read(const QString &where, const QString &value) const;
    bool insert(const StudyNote &note, qint64 *row);
    bool store(const StudyNote &note);

    std::unique_ptr<DBConnection> db;
    // The file to make at the first note, while it is not there.
    QString file;
    int busyTimeout = 5000;
    QString failure = QStringLiteral("no notes file");
};
