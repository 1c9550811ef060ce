#pragma once

#include "search/SearchTexts.h"
#include "search/TermFilter.h"
#include "search/WordIndex.h"

#include <QBitArray>
#include <QByteArray>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class DBConnection;
class QThread;
class SearchResults;
class SearchTextModel;

// Search over every text: an in-memory copy of all texts (title, text, id),
// filtered by a pattern that folds Persian and Arabic letter forms and skips
// vowel marks. The copy is made once at start-up; afterwards only the texts
// of changed items are read again (textsChanged()).
//
// How a search runs:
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
class DBSearch : public QSortFilterProxyModel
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
    // source model, and building the word index after it, each on a thread
    // of its own; returns at once. A failing query leaves the source empty,
    // its message in the connection's errors. Until the index is ready,
    // searches scan every text.
    void loadTexts();
    // Whether the texts started by loadTexts() are in the source model.
    bool textsReady() const;
    // Blocks until they are, and takes them.
    void waitForTexts();

    // Reads the titles and texts of `itemIds` again from the store and puts
    // them in place of what the copy and the word index held for them: an
    // item added, renamed, moved, merged or deleted is searched as it now
    // stands. Only those items' rows are read and indexed.
    void textsChanged(const QStringList &itemIds);

    // Whether plain-word queries are answered from the word index once it
    // is built. Set before loadTexts(); off, no index is built.
    void setIndexEnabled(bool enabled) { indexEnabled = enabled; }
    bool indexReady() const { return bool(builtIndex); }
    // Blocks until the index started by loadTexts() is built, and takes it.
    void waitForIndex();
    const WordIndex *wordIndex() const { return builtIndex.get(); }
    // Whether the last search was answered from the index.
    bool lastSearchUsedIndex() const { return usedIndex; }

    // The filter pattern for a query; appends each folded term to `terms`.
    QString makePattern(const QString &query);
    // One whole-word term as a regular expression that folds letter forms.
    QString foldTerm(const QString &term) const;
    QString stripMarks(const QString &term) const;
    // Filters by `pattern` and shows the passing rows in `result`. Waits
    // for the texts first, so a count is never that of a part.
    void applyFilter(const QString &pattern, SearchResults *result);

    // How the last search ended: with a count, or with a query that could
    // not be run, in which case nothing is listed and no count is shown.
    enum class Outcome {
        Counted,
        Invalid, // the pattern does not compile
        TooComplex // the engine gave up, or the search ran out of time
    };
    // What the count label says about the last search.
    QString countText() const;
    // After a query of words joined by spaces found nothing: whether each
    // word alone finds texts, in which case countText() adds a hint to
    // separate them. The last search is the query's again afterwards.
    bool suggestSeparating(const QString &query);
    static constexpr int MaxSeparatedWords = 8;

    // The longest one search may take before it gives up as too complex.
    static constexpr int WorkBudgetMs = 800;

    int hitCount = 0;
    QString filterPattern;
    QStringList terms;
    Outcome outcome = Outcome::Counted;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TermFilter::Verdict checkRow(int sourceRow, const QModelIndex &sourceParent) const;
    enum class Decided { NotByIndex, Done, GaveUp };
    // Whether the current pattern is the one makePattern() made of plain words.
    bool isPlainWordQuery() const;
    // Decides every row from the word index when the query allows it.
    Decided decideByIndex();
    void takeTexts();
    void adoptTexts();
    void takeIndex();
    // Lets go of the workers' copy of the texts once neither reads it.
    void releaseWork();
    // Stops the workers of an earlier load and waits for them.
    void stopWorkers();
    // Decides every row for the current filter before the proxy asks, so
    // that the search can stop at the first text the engine gives up on, or
    // when its time is spent. False when it stopped.
    bool decideRows();

private:
    DBConnection *db;
    SearchTextModel *texts;
    // The loaded cells of `column`, or none for a column the texts lack.
    const QStringList *loadedColumn(int column) const;

    // The filter of the last search, compiled when first needed: a query
    // the index answers alone needs none.
    const TermFilter &currentFilter() const;
    mutable std::optional<TermFilter> filter;
    // The answer for each source row under the current filter, while
    // `rowsDecided` holds; any change to the texts voids it.
    QBitArray acceptedRows;
    bool rowsDecided = false;
    // The texts were edited after loading: the index no longer describes them.
    bool editedSinceLoad = false;
    // The plain words of the last makePattern(), and the pattern they made;
    // empty when some part was not a plain word.
    QStringList plainWords;
    // The folded terms of the words the index cannot decide alone.
    QStringList inexactTerms;
    QString plainWordsPattern;

    bool separatingHint = false;
    bool indexEnabled = true;
    bool usedIndex = false;
    // Not const: textsChanged() keeps it in step with the texts.
    std::shared_ptr<WordIndex> builtIndex;

    // What the two workers hand over; see DBSearch.cpp.
    struct Work;
    std::shared_ptr<Work> work;
    QThread *loader = nullptr;
    QThread *indexer = nullptr;

    // One textsChanged() as the word index takes it: the rows dropped, then
    // the titles and texts added from row `firstAdded` on.
    struct IndexChange
    {
        std::vector<int> dropped;
        int firstAdded = 0;
        QList<QStringList> added;
    };
    static void applyChange(WordIndex &index, const IndexChange &change);
    // The changes made while the index was still being built, in order:
    // it describes the texts as they were loaded, and takes them on arrival.
    std::vector<IndexChange> pendingChanges;
    // Set while textsChanged() edits the texts along with the index.
    bool followingStore = false;

    // The rows the store now holds for `itemIds`, one list per column, in
    // the order the texts query gives them.
    QList<QStringList> readTexts(const QStringList &itemIds) const;
};
