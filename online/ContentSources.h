#pragma once

#include "online/ContentSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

// The content servers the program knows and how they answered: the user's
// addresses (the build's SORVAND_CONTENT_SERVER, space-separated, until the
// user changes them), tried in order with the one that answered last first;
// and the source the lists in use came from, whose files are fetched from
// it first, since a mirror's lists name the publisher's addresses.
class ContentSources : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxSources = 20;

    // What the state file keeps of them; load() bounds whatever it holds.
    struct Memory
    {
        QStringList addresses;
        QString answered;
        QString listsFrom;

        static Memory load(const QSettings &settings);
        void save(QSettings &settings) const;
        bool operator==(const Memory &other) const
        {
            return addresses == other.addresses && answered == other.answered && listsFrom == other.listsFrom;
        }
    };

    // The addresses the build was made with, in their order.
    static QStringList builtIn();

    explicit ContentSources(QObject *parent = nullptr);

    QStringList addresses() const { return configured; }
    // The source that gave the lists or a file last; invalid before any did.
    ContentSource lastAnswered() const { return answered; }
    // Where the lists in use came from; invalid when not known.
    ContentSource listsSource() const { return listsFrom; }

    // The addresses to try, in order; none usable gives the built-in ones.
    void setAddresses(const QStringList &addresses);
    // Adds `address` last; false, with `why` in Persian, for no usable
    // address, one already there, or too many.
    bool add(const QString &address, QString *why = nullptr);
    // Removes `address`; the last one stays, so that there is always one.
    bool remove(const QString &address);

    // A refresh tries these: the one that answered last, then the others.
    QList<ContentSource> refreshOrder() const;
    // The files the lists in use name are fetched from these: the lists'
    // own source, then the others as a refresh orders them; a folder's
    // lists only from the folder, so that it needs no network at all.
    QList<ContentSource> fileOrder() const;
    // The path of `address` below a source the lists may name (one of the
    // addresses, a built-in one or the lists' own), or nothing.
    std::optional<QString> pathOf(const QString &address) const;

    // A refresh took the lists from `source`, which thereby answered.
    void listsTaken(const ContentSource &source);
    // `source` gave a file.
    void answeredBy(const ContentSource &source);

    Memory memory() const;
    // Takes what the state file held; it is no change to write back.
    void restore(const Memory &memory);

signals:
    // Anything above changed; the state file is to be written.
    void changed();

private:
    QStringList configured;
    ContentSource answered;
    ContentSource listsFrom;
};
