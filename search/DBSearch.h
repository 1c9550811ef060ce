#pragma once

#include "search/HitRanking.h"
#include "search/SearchOutcome.h"
#include "search/SearchScope.h"
#include "search/SearchTexts.h"
#include "search/TermFilter.h"
#include "search/WordIndex.h"

#include <QBitArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class DBConnection;
class QThread;

// What a search was asked, kept with its outcome so that it can follow later
// edits of the library without being run again.
struct SearchOutcome::Asked
{
    QString query;
    int keyColumn = 0;
    SearchScope scope;
    // The edits of the texts the hits have followed (DBSearch::Edit).
    quint64 generation = 0;
    // Nearest first: the weights the hits were scored by, and each hit's
    // rank, in the order of the hits.
    HitRanking::Weights weights;
    std::shared_ptr<const std::vector<HitRanking::Rank>> ranks;
};

// Search over every text: an in-memory copy of all texts (title, text, id),
// filtered by a pattern that folds Persian and Arabic letter forms and skips
// vowel marks. The copy is made once at start-up; afterwards only the texts
// of changed items are read again (textsChanged()).
//
// How a search runs:
// - search() takes a query and returns a SearchOutcome: the hits, the
//   terms to highlight and what the count label says.
// - query → pattern: makePattern() splits the query into terms, and
//   foldTerm() turns each into a whole-word expression by the letter tables
//   of PersianLetters.h; several terms become one lookahead per term.
// - pattern → TermFilter: the filter matches a pattern of standalone terms
//   term by term, and any other pattern whole.
// - TermFilter → SearchExpression: each expression is compiled so that
//   marks count as word characters, with a cap on the engine's work.
// - The word-index shortcut: a query of plain words is answered from the
//   WordIndex, and only the texts it cannot describe, or words it cannot
//   decide alone, go through the filter.
// - The worker threads: loadTexts() reads the texts on a thread of its own,
//   over a read-only connection of its own, and a second thread builds the
//   WordIndex from them; neither uses the toolkit's pool, which the gallery
//   keeps busy. A search made before the texts arrive waits for them; until
//   the index arrives, every search scans. Everything else runs on the GUI
//   thread.
class DBSearch : public QObject
{
    Q_OBJECT

public:
    // The columns of the texts and of every result model.
    enum Column {
        TitleColumn = SearchTexts::TitleColumn,
        TextColumn = SearchTexts::TextColumn,
        IdColumn = SearchTexts::IdColumn
    };

    explicit DBSearch(DBConnection *db, QObject *parent = nullptr);
    ~DBSearch() override;

    // Starts reading every text with its node's title and id into the
    // copy, and building the word index after it, each on a thread of its
    // own; returns at once. A failing query leaves the copy empty, its
    // message in the connection's errors. Until the index is ready,
    // searches scan every text.
    void loadTexts();
    // Whether the texts started by loadTexts() are in the copy.
    bool textsReady() const;
    // Blocks until they are, and takes them.
    void waitForTexts();
    // The copy as it stands; complete once textsReady().
    const SearchTexts &texts() const { return loaded; }

    // The column searched: TitleColumn, TextColumn or IdColumn; any other
    // value searches every column, a row passing when one of them does.
    void setFilterKeyColumn(int column) { keyColumn = column; }
    int filterKeyColumn() const { return keyColumn; }

    // Reads the titles and texts of `itemIds` again from the store and puts
    // them in place of what the copy and the word index held for them: an
    // item added, renamed, moved, merged or deleted is searched as it now
    // stands. Only those items' rows are read and indexed, and a row that
    // stays keeps its place in the library's order; no search is run again.
    // What one call of textsChanged() did to the rows of the copy.
    struct Edit
    {
        // The edits made before it, and with it.
        quint64 before = 0;
        quint64 after = 0;
        // The rows put in, changed or emptied, ascending, numbered as before
        // `gone` went.
        std::vector<int> touched;
        // The dead rows let go afterwards, ascending: the rows after each
        // move up. Mostly none.
        std::vector<int> gone;
    };
    Edit textsChanged(const QStringList &itemIds);

    // An outcome made to follow `edit`, the edit after those it followed so
    // far: its hits of the rows `edit` touched are checked against its query
    // again, in its scope, and placed by its order, nearest first by the
    // weights it was scored by; the other hits stay as they were. Its list
    // follows by `changes`. An outcome that missed an edit is searched anew.
    struct Followed
    {
        SearchOutcome outcome;
        HitChanges changes;
    };
    Followed follow(const SearchOutcome &outcome, const Edit &edit);
    // The most steps a list is changed by; an edit that needs more shows
    // the new hits whole.
    static constexpr int MaxFollowSteps = 64;

    // Whether plain-word queries are answered from the word index once it
    // is built. Set before loadTexts(); off, no index is built.
    void setIndexEnabled(bool enabled) { indexEnabled = enabled; }
    bool indexReady() const { return bool(builtIndex); }
    // Blocks until the index started by loadTexts() is built, and takes it.
    void waitForIndex();
    const WordIndex *wordIndex() const { return builtIndex.get(); }

    // A query made into its filter: the pattern and the folded term of
    // each of its parts, in query order.
    struct Pattern
    {
        QString pattern;
        QStringList terms;
    };
    // They read nothing of a search: the find bar folds by them too.
    static Pattern makePattern(const QString &query);
    // One whole-word term as a regular expression that folds letter forms.
    static QString foldTerm(const QString &term);
    static QString stripMarks(const QString &term);

    // Runs a search for `query` and returns what it found, its hits in
    // `order` and only those within `scope`. Waits for the texts first, so a
    // count is never that of a part. An empty query lists every text.
    SearchOutcome search(const QString &query, SearchOutcome::Order order = SearchOutcome::Order::Library,
                         const SearchScope &scope = {});
    // The most words joined by spaces for which a search that found nothing
    // tries each word alone (SearchOutcome::separatingHint).
    static constexpr int MaxSeparatedWords = 8;

    // The longest one search may take before it gives up as too complex.
    static constexpr int WorkBudgetMs = 800;

    // When as many rows are dead as live (and at least this many), a
    // change lets them go and the rows after them move up.
    static constexpr int MinDeadToRenumber = 4096;

signals:
    // textsChanged() changed the rows of the copy as `edit` says.
    void textsEdited(const DBSearch::Edit &edit);

private:
    // A query as the filter and the word index take it, with its filter
    // compiled when first needed: a query the index answers alone needs none.
    struct Query
    {
        Pattern made;
        // Each part as the word index looks it up, when every part is a
        // plain word; else empty.
        QList<WordIndex::Lookup> plainWords;
        // Each part as the word index looks it up, plain or not.
        QList<WordIndex::Lookup> lookups;
        // The folded terms of the words the index cannot decide alone.
        QStringList inexactTerms;
        mutable std::optional<TermFilter> compiled;
        const TermFilter &filter() const;
    };
    static Query parse(const QString &query);
    // The query last parsed for follow(), its filter compiled once.
    std::shared_ptr<const Query> followedQuery;
    QString followedText;
    const Query &parsedForFollow(const QString &query);
    // Which rows pass `query`, and how the search ended; changes nothing.
    struct Decision
    {
        QBitArray accepted;
        SearchOutcome::Status status = SearchOutcome::Status::Counted;
        bool byIndex = false;
    };
    Decision decide(const Query &query) const;
    enum class Decided { NotByIndex, Done, GaveUp };
    // Decides every row from the word index when the query allows it.
    Decided decideByIndex(const Query &query, QBitArray &accepted) const;
    // Decides every row by the filter, stopping at the first text the engine
    // gives up on, or when the search's time is spent. False when it stopped.
    bool decideByScan(const Query &query, QBitArray &accepted) const;
    TermFilter::Verdict checkRow(const TermFilter &filter, int row, int key) const;
    // The steps of follow() from `start` to the hits in `rows`.
    struct Placed;
    static std::vector<HitStep> stepsTo(const std::vector<int> &start, const std::vector<int> &touchedAt,
                                        const std::vector<Placed> &placed, bool moves,
                                        const std::vector<HitRanking::Rank> &oldRanks);
    // After a query of words joined by spaces found nothing: whether each
    // word alone finds texts.
    bool separatingHelps(const QString &query, const QBitArray &within) const;
    // The rows of the texts of `scope`; none for the whole library.
    QBitArray rowsWithin(const SearchScope &scope) const;
    // The word index while it describes the texts, else none.
    const WordIndex *usableIndex() const;
    void takeTexts();
    void adoptTexts();
    void takeIndex();
    // Lets go of the workers' copy of the texts once neither reads it.
    void releaseWork();
    // Stops the workers of an earlier load and waits for them.
    void stopWorkers();

private:
    DBConnection *db;
    SearchTexts loaded;
    int keyColumn = TitleColumn;

    bool indexEnabled = true;
    std::shared_ptr<WordIndex> builtIndex;

    // What the two workers hand over; see DBSearch.cpp.
    struct Work;
    std::shared_ptr<Work> work;
    QThread *loader = nullptr;
    QThread *indexer = nullptr;

    // One cell as the word index takes it: the text it held at `row`, taken
    // out, and the text it holds now, put in.
    struct IndexEdit
    {
        int row = 0;
        int column = 0;
        QString before;
        QString after;
    };
    static void applyEdits(WordIndex &index, const std::vector<IndexEdit> &edits);
    // The changes made while the index was still being built, in order:
    // it describes the texts as they were loaded, and takes them on arrival.
    std::vector<IndexEdit> pendingEdits;
    // Lets the dead rows go when they are as many as the live ones, and
    // returns them.
    std::vector<int> renumberIfDue();
    quint64 generation = 0;

    // A text as the store now holds it for one of the items asked about.
    struct StoredText
    {
        QString title;
        QString text;
        QString id;
        qint64 place = 0;
    };
    // The rows the store now holds for `itemIds`, in the order of their
    // places; none when they cannot be read.
    std::optional<std::vector<StoredText>> readTexts(const QStringList &itemIds) const;
};
