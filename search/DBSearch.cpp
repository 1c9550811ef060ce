#include "search/DBSearch.h"

#include "search/HitRanking.h"
#include "search/PersianLetters.h"
#include "search/SearchExpression.h"
#include "store/DBConnection.h"
#include "store/Statement.h"
#include "store/TableCodes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QtAlgorithms>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <future>

namespace {

// Vowel marks allowed after a base letter.
const QString markGroup = SearchExpression::markGroup();

const QLatin1String wordBoundary("\\b");
const QLatin1String anyWordCharacters("\\w*");

// The letters of `term` in order, any word characters around and between
// them: "\bك#ب\b" becomes "\b\w*ك\w*ب\w*\b".
QString looseForm(QString term)
{
    if (term.startsWith(wordBoundary))
        term.remove(0, wordBoundary.size());
    if (term.endsWith(wordBoundary))
        term.chop(wordBoundary.size());
    term.remove(QLatin1Char('#'));
    QString out = wordBoundary;
    for (int i = 0; i < term.size(); ++i) {
        out += anyWordCharacters;
        out += term.at(i);
        if (term.at(i).isHighSurrogate() && i + 1 < term.size())
            out += term.at(++i);
    }
    return out + anyWordCharacters + wordBoundary;
}

// The rows set in `accepted`, of which there are `count`, ascending. Read a
// byte at a time: the rows that did not pass, most of them for most
// searches, cost an eighth of a test each.
std::vector<int> setBits(const QBitArray &accepted, int count)
{
    std::vector<int> rows;
    rows.reserve(size_t(count));
    const auto *bits = reinterpret_cast<const uchar *>(accepted.bits());
    const qsizetype bytes = (accepted.size() + 7) / 8;
    for (qsizetype at = 0; at < bytes && int(rows.size()) < count; ++at) {
        for (uint byte = bits[at]; byte != 0; byte &= byte - 1)
            rows.push_back(int(at * 8) + int(qCountTrailingZeroBits(byte)));
    }
    return rows;
}

// The column nearest-first order scores as the text.
int rankedColumn(int key)
{
    return key >= 0 && key < SearchTexts::ColumnCount ? key : int(SearchTexts::TextColumn);
}

} // namespace

// A row that passes the query after an edit, where it ends up.
struct DBSearch::Placed
{
    int row = 0;
    HitRanking::Rank rank;
    // Its place among the hits before the edit, or -1 for a new hit.
    int oldAt = -1;
    int finalAt = 0;
};

// Written by the workers, read on the GUI thread only after the worker
// that wrote it has ended (QThread::wait).
struct DBSearch::Work
{
    std::atomic_bool cancel{false};
    SearchTexts texts;
    QString error;
    // The rows the index is built from, set with `read`: a copy of their
    // blocks, so the window may take and edit `texts` meanwhile.
    SearchTexts::Rows rows;
    // Set once `rows` is complete; the index build waits for it.
    std::promise<void> read;
    std::shared_ptr<WordIndex> index;
};

DBSearch::DBSearch(DBConnection *db, QObject *parent)
    : QObject(parent)
    , db(db)
{
}

DBSearch::~DBSearch()
{
    stopWorkers();
}

void DBSearch::stopWorkers()
{
    if (work)
        work->cancel = true;
    // Both check the flag often: the wait is short.
    for (QThread *thread : {loader, indexer}) {
        if (thread) {
            thread->wait();
            delete thread;
        }
    }
    loader = nullptr;
    indexer = nullptr;
    work.reset();
}

void DBSearch::loadTexts()
{
    // Outcomes of the copy before are no longer followed edit by edit.
    ++generation;
    stopWorkers();
    builtIndex.reset();
    pendingEdits.clear();
    loaded = {};

    work = std::make_shared<Work>();
    const std::shared_ptr<Work> shared = work;
    const auto readAll = [shared](const std::function<SearchTexts()> &read) {
        shared->texts = read();
        shared->rows = shared->texts.allRows();
        shared->read.set_value();
    };
    const char *path = db && db->handle ? sqlite3_db_filename(db->handle, "main") : nullptr;
    const QString fileName = path ? QString::fromUtf8(path) : QString();
    if (fileName.isEmpty()) {
        // A library without a file of its own (in memory, temporary) can
        // only be read through the window's connection, here.
        readAll(
            [this, &shared] { return SearchTexts::read(db ? db->handle : nullptr, shared->cancel, &shared->error); });
    } else {
        loader = QThread::create([shared, fileName, readAll] {
            readAll([&] {
                return SearchTexts::readFile(fileName, DBConnection::BusyTimeoutMs, shared->cancel, &shared->error);
            });
        });
        loader->setObjectName(QStringLiteral("search texts"));
        connect(loader, &QThread::finished, this, &DBSearch::takeTexts);
        loader->start();
    }
    if (indexEnabled) {
        indexer = QThread::create([shared, read = shared->read.get_future().share()] {
            read.wait();
            const SearchTexts::Rows &rows = shared->rows;
            if (shared->cancel || rows.size() == 0)
                return;
            // Titles and texts, the columns a search may filter.
            auto index = std::make_shared<WordIndex>(WordIndex::build(
                TextColumn + 1, rows.size(),
                [&rows](int column, int row) { return QStringView(rows.at(row).cells[size_t(column)]); },
                shared->cancel));
            if (!shared->cancel)
                shared->index = std::move(index);
        });
        indexer->setObjectName(QStringLiteral("word index"));
        connect(indexer, &QThread::finished, this, &DBSearch::takeIndex);
        indexer->start();
    }
    if (!loader)
        adoptTexts();
}

bool DBSearch::textsReady() const
{
    return !loader;
}

void DBSearch::waitForTexts()
{
    takeTexts();
}

void DBSearch::takeTexts()
{
    if (!loader)
        return;
    loader->wait();
    delete loader;
    loader = nullptr;
    adoptTexts();
}

void DBSearch::adoptTexts()
{
    if (!work->error.isEmpty() && db)
        db->errors.append(work->error);
    // The index thread reads its own copy of the rows' blocks.
    loaded = std::move(work->texts);
    work->texts = {};
    releaseWork();
}

void DBSearch::waitForIndex()
{
    waitForTexts();
    if (indexer) {
        indexer->wait();
        takeIndex();
    }
}

void DBSearch::takeIndex()
{
    if (!indexer)
        return;
    indexer->wait();
    delete indexer;
    indexer = nullptr;
    builtIndex = work->index;
    if (builtIndex)
        applyEdits(*builtIndex, pendingEdits);
    pendingEdits.clear();
    releaseWork();
}

void DBSearch::releaseWork()
{
    // Once neither worker reads the rows, the copy holds the only reference
    // to their blocks: editing them then copies nothing.
    if (work && !loader && !indexer)
        work->rows = {};
}

const DBSearch::Query &DBSearch::parsedForFollow(const QString &query)
{
    // An edit after another is followed with the same query, mostly.
    if (!followedQuery || followedText != query) {
        followedQuery = std::make_shared<const Query>(parse(query));
        followedText = query;
    }
    return *followedQuery;
}

DBSearch::Query DBSearch::parse(const QString &query)
{
    QString separated = query.trimmed();
    separated.replace(QLatin1Char('+'), QLatin1Char(','));
    separated.replace(QLatin1Char('/'), QLatin1Char(','));
    separated.replace(QLatin1Char(';'), QLatin1Char(','));
    // What a Persian keyboard types for the comma and semicolon keys.
    separated.replace(QChar(0x060C), QLatin1Char(','));
    separated.replace(QChar(0x061B), QLatin1Char(','));
    const QStringList parts = separated.split(QLatin1Char(','), Qt::SkipEmptyParts);
    Query parsed;
    bool allPlain = !parts.isEmpty();
    for (const QString &part : parts) {
        const QString term = foldTerm(wordBoundary + part.trimmed() + wordBoundary);
        parsed.made.terms.append(term);
        const WordIndex::Lookup word = WordIndex::lookup(stripMarks(part.trimmed()));
        allPlain = allPlain && !word.word.isEmpty();
        parsed.plainWords.append(word);
        parsed.lookups.append(word);
        if (!word.exact)
            parsed.inexactTerms.append(term);
    }
    parsed.made.pattern = TermFilter::combine(parsed.made.terms);
    if (!allPlain)
        parsed.plainWords.clear();
    return parsed;
}

DBSearch::Pattern DBSearch::makePattern(const QString &query)
{
    return parse(query).made;
}

QString DBSearch::foldTerm(const QString &term)
{
    QString normal = stripMarks(term);
    // The text may or may not have a non-joiner where the query has one;
    // the mark group after every letter accepts it in the text.
    normal.remove(QChar(PersianLetters::nonJoiner));
    normal.replace(QChar(0x00AB), QLatin1Char('^'));
    normal.replace(QChar(0x00BB), QLatin1Char('$'));
    for (const PersianLetters::SameLetter &same : PersianLetters::sameLetters)
        normal.replace(QChar(same.persian), QChar(same.arabic));

    QString out;
    if (normal.contains(QLatin1Char('#'))) {
        out = looseForm(normal);
    } else {
        out.reserve(normal.size() * 21);
        for (int i = 0; i < normal.size(); ++i) {
            const QChar c = normal.at(i);
            // Persian writes one word with a space, a non-joiner or nothing:
            // between two letters a run of spaces may be any run or none,
            // and the letter's mark group before it takes the non-joiner.
            if (c == QLatin1Char(' ') && i > 0 && PersianLetters::isScriptLetter(normal.at(i - 1).unicode())) {
                int end = i;
                while (end < normal.size() && normal.at(end) == QLatin1Char(' '))
                    ++end;
                if (end < normal.size() && PersianLetters::isScriptLetter(normal.at(end).unicode())) {
                    out += QLatin1String(" *");
                    i = end - 1;
                    continue;
                }
            }
            out += c;
            if (PersianLetters::isBaseLetter(c.unicode()))
                out += markGroup + QLatin1Char('*');
        }
    }
    for (const PersianLetters::Variant &variant : PersianLetters::variants)
        out.replace(QChar(variant.letter), SearchExpression::variantGroup(variant));
    return out;
}

QString DBSearch::stripMarks(const QString &term)
{
    QString stripped = term;
    for (const std::u16string_view marks : PersianLetters::strippedFromQuery)
        stripped.remove(QString::fromUtf16(marks.data(), qsizetype(marks.size())));
    return stripped;
}

SearchOutcome DBSearch::search(const QString &query, SearchOutcome::Order order, const SearchScope &scope)
{
    waitForTexts();
    const Query asked = parse(query);
    Decision decision = decide(asked);
    const QBitArray within = rowsWithin(scope);
    if (!within.isEmpty())
        decision.accepted &= within;

    SearchOutcome outcome;
    outcome.status = decision.status;
    outcome.pattern = asked.made.pattern;
    outcome.terms = asked.made.terms;
    outcome.byIndex = decision.byIndex;
    outcome.order = order;
    outcome.scopeName = scope.isWholeLibrary() ? QString() : scope.name;
    auto kept = std::make_shared<SearchOutcome::Asked>();
    kept->query = query;
    kept->keyColumn = keyColumn;
    kept->scope = scope;
    kept->generation = generation;
    const int hitCount = int(decision.accepted.count(true));
    std::vector<int> rows = setBits(decision.accepted, hitCount);
    if (order == SearchOutcome::Order::BestMatch && !rows.empty()) {
        const HitRanking ranking(loaded, builtIndex.get(), rankedColumn(keyColumn), TitleColumn);
        auto ranks = std::make_shared<std::vector<HitRanking::Rank>>();
        rows = ranking.order({asked.made.terms, asked.lookups}, rows, ranks.get(), &kept->weights);
        kept->ranks = std::move(ranks);
    }
    outcome.asked = std::move(kept);
    outcome.hits = SearchHits(loaded.allRows(), std::move(rows));
    outcome.separatingHint = outcome.status == SearchOutcome::Status::Counted && hitCount == 0
        && separatingHelps(query, within);
    return outcome;
}

QBitArray DBSearch::rowsWithin(const SearchScope &scope) const
{
    if (scope.isWholeLibrary())
        return {};
    QBitArray rows(loaded.rowCount());
    for (const int row : loaded.rowsOf(scope.itemIds))
        rows.setBit(row);
    return rows;
}

bool DBSearch::separatingHelps(const QString &query, const QBitArray &within) const
{
    const QString typed = query.trimmed();
    for (const QChar separator : QStringView(u",+/;\u060C\u061B")) {
        if (typed.contains(separator))
            return false;
    }
    const QStringList words = typed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || words.size() > MaxSeparatedWords)
        return false;
    return std::all_of(words.cbegin(), words.cend(), [this, &within](const QString &word) {
        Decision alone = decide(parse(word));
        if (!within.isEmpty())
            alone.accepted &= within;
        return alone.status == SearchOutcome::Status::Counted && alone.accepted.count(true) > 0;
    });
}

const TermFilter &DBSearch::Query::filter() const
{
    // The terms are only a hint to the filter: it uses them when they add
    // up to exactly the pattern.
    if (!compiled)
        compiled.emplace(made.pattern, made.terms);
    return *compiled;
}

DBSearch::Decided DBSearch::decideByIndex(const Query &query, QBitArray &accepted) const
{
    const int key = keyColumn;
    if (!builtIndex || query.plainWords.isEmpty() || key < 0 || key >= builtIndex->columnCount())
        return Decided::NotByIndex;
    const WordIndex::Candidates found = builtIndex->candidates(key, query.plainWords);
    std::optional<TermFilter> inexact;
    if (!query.inexactTerms.isEmpty())
        inexact.emplace(TermFilter::combine(query.inexactTerms), query.inexactTerms);
    auto irregular = found.irregular.cbegin();
    for (const int row : found.rows) {
        while (irregular != found.irregular.cend() && *irregular < row)
            ++irregular;
        const TermFilter *check = nullptr;
        if (irregular != found.irregular.cend() && *irregular == row)
            check = &query.filter();
        else if (inexact)
            check = &*inexact;
        if (!check) {
            accepted.setBit(row);
            continue;
        }
        const TermFilter::Verdict verdict = check->check(loaded.cell(row, key), loaded.wellFormed(),
                                                         SearchExpression::TextMarks(loaded.marks(row, key)),
                                                         loaded.beforeNonJoiners(row, key));
        if (verdict == TermFilter::Verdict::GaveUp)
            return Decided::GaveUp;
        accepted.setBit(row, verdict == TermFilter::Verdict::Accepted);
    }
    return Decided::Done;
}

DBSearch::Decision DBSearch::decide(const Query &query) const
{
    using Status = SearchOutcome::Status;
    Decision decision;
    decision.accepted = QBitArray(loaded.rowCount());
    const Decided byIndex = decideByIndex(query, decision.accepted);
    if (byIndex != Decided::NotByIndex) {
        // A pattern of plain words always compiles.
        decision.byIndex = true;
        if (byIndex == Decided::GaveUp) {
            decision.accepted.fill(false);
            decision.status = Status::TooComplex;
        }
        return decision;
    }
    if (!query.filter().isValid()) {
        decision.status = query.plainWords.isEmpty() ? Status::Invalid : Status::Counted;
        return decision;
    }
    if (!decideByScan(query, decision.accepted)) {
        // A partial list would be a wrong count: list nothing instead.
        decision.accepted.fill(false);
        decision.status = Status::TooComplex;
    }
    return decision;
}

bool DBSearch::decideByScan(const Query &query, QBitArray &accepted) const
{
    const TermFilter &filter = query.filter();
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < accepted.size(); ++row) {
        if (!loaded.isLive(row))
            continue;
        const TermFilter::Verdict verdict = checkRow(filter, row, keyColumn);
        if (verdict == TermFilter::Verdict::GaveUp || timer.elapsed() > WorkBudgetMs)
            return false;
        accepted.setBit(row, verdict == TermFilter::Verdict::Accepted);
    }
    return true;
}

TermFilter::Verdict DBSearch::checkRow(const TermFilter &filter, int row, int key) const
{
    using Verdict = TermFilter::Verdict;
    const auto check = [&](int column) {
        return filter.check(loaded.cell(row, column), loaded.wellFormed(),
                            SearchExpression::TextMarks(loaded.marks(row, column)),
                            loaded.beforeNonJoiners(row, column));
    };
    if (key >= 0 && key < SearchTexts::ColumnCount)
        return check(key);
    for (int column = 0; column < SearchTexts::ColumnCount; ++column) {
        const Verdict verdict = check(column);
        if (verdict != Verdict::Rejected)
            return verdict;
    }
    return Verdict::Rejected;
}

DBSearch::Edit DBSearch::textsChanged(const QStringList &itemIds)
{
    Edit edit;
    edit.before = generation;
    edit.after = generation;
    if (itemIds.isEmpty())
        return edit;
    waitForTexts();
    const QSet<QString> ids(itemIds.cbegin(), itemIds.cend());
    const std::optional<std::vector<StoredText>> fresh = readTexts(itemIds);
    if (!fresh)
        return edit;
    // The rows held for the items, by the stored row they came from: a text
    // still stored there keeps its row, and so its place in the order.
    QHash<qint64, int> held;
    std::vector<int> dropped;
    for (const int row : loaded.rowsOf(ids)) {
        // Two rows of one stored text: its item has two rows in the tree.
        // The store is read again as one.
        if (held.contains(loaded.place(row)))
            dropped.push_back(row);
        else
            held.insert(loaded.place(row), row);
    }

    std::vector<IndexEdit> indexEdits;
    const auto noteCells = [&indexEdits, &edit](int row, const SearchTexts::Row &before,
                                                const SearchTexts::Row &after) {
        edit.touched.push_back(row);
        for (int column = 0; column <= TextColumn; ++column) {
            if (before.cells[size_t(column)] != after.cells[size_t(column)])
                indexEdits.push_back({row, column, before.cells[size_t(column)], after.cells[size_t(column)]});
        }
    };
    for (const StoredText &text : *fresh) {
        const auto at = held.find(text.place);
        int row = -1;
        if (at != held.end()) {
            row = *at;
            held.erase(at);
        } else {
            // A text the copy holds under no id or another one (its node is
            // gone, it moved to another item) is the stored row it came from.
            row = loaded.rowAt(text.place);
        }
        if (row < 0) {
            loaded.appendRow(text.title, text.text, text.id, text.place);
            noteCells(loaded.rowCount() - 1, SearchTexts::Row(), loaded.allRows().at(loaded.rowCount() - 1));
            continue;
        }
        const SearchTexts::Row before = loaded.allRows().at(row);
        if (before.cells == std::array<QString, SearchTexts::ColumnCount>{text.title, text.text, text.id})
            continue;
        loaded.replaceRow(row, text.title, text.text, text.id);
        noteCells(row, before, loaded.allRows().at(row));
    }
    for (const int row : std::as_const(held))
        dropped.push_back(row);
    for (const int row : dropped) {
        const SearchTexts::Row before = loaded.allRows().at(row);
        loaded.dropRow(row);
        noteCells(row, before, SearchTexts::Row());
    }

    if (builtIndex)
        applyEdits(*builtIndex, indexEdits);
    else if (indexer)
        pendingEdits.insert(pendingEdits.end(), indexEdits.begin(), indexEdits.end());
    edit.gone = renumberIfDue();
    if (edit.touched.empty() && edit.gone.empty())
        return edit;
    std::sort(edit.touched.begin(), edit.touched.end());
    edit.touched.erase(std::unique(edit.touched.begin(), edit.touched.end()), edit.touched.end());
    edit.after = ++generation;
    emit textsEdited(edit);
    return edit;
}

std::vector<int> DBSearch::renumberIfDue()
{
    const int dead = loaded.rowCount() - loaded.liveCount();
    // The index must describe the rows before they move: not while it is
    // still being built.
    if (dead < MinDeadToRenumber || dead < loaded.liveCount() || indexer)
        return {};
    std::vector<int> gone;
    gone.reserve(size_t(dead));
    for (int row = 0; row < loaded.rowCount(); ++row) {
        if (!loaded.isLive(row))
            gone.push_back(row);
    }
    loaded = loaded.compacted();
    if (builtIndex)
        builtIndex->removeRows(gone);
    return gone;
}

void DBSearch::applyEdits(WordIndex &index, const std::vector<IndexEdit> &edits)
{
    for (const IndexEdit &cell : edits) {
        index.removeText(cell.column, cell.row, cell.before);
        index.addText(cell.column, cell.row, cell.after);
    }
}

std::optional<std::vector<DBSearch::StoredText>> DBSearch::readTexts(const QStringList &itemIds) const
{
    if (!db)
        return std::nullopt;
    QStringList literals;
    literals.reserve(itemIds.size());
    for (const QString &id : itemIds)
        literals.append(DBConnection::quote(id));
    const QString in = QLatin1String(" IN (") + literals.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString tree = TableCodes::TreeTable;
    const QString textTable = tree + TableCodes::TextTableSuffix;
    // Two lookups with the ids as a set, each through its table's index on
    // the id, stepped rather than copied whole; the texts in the order the
    // full query gives them.
    QHash<QString, QString> names;
    Statement nodes(db,
                    QLatin1String("SELECT id,Name FROM ") + tree + QLatin1String(" WHERE id") + in + QLatin1Char(';'));
    while (nodes.next())
        names.insert(nodes.text(0), nodes.text(1));
    Statement stored(db,
                     QLatin1String("SELECT idText,Text,rowid FROM ") + textTable + QLatin1String(" WHERE idText") + in
                         + QLatin1String(" ORDER BY rowid;"));
    // Title, text and id, as the full query gives them: a text whose item
    // is missing has neither title nor id.
    std::vector<StoredText> texts;
    while (stored.next()) {
        const QString id = stored.text(0);
        const auto node = names.constFind(id);
        const bool known = node != names.cend();
        texts.push_back({known ? *node : QString(), stored.text(1), known ? id : QString(), stored.integer(2)});
    }
    if (nodes.failed() || stored.failed())
        return std::nullopt;
    return texts;
}

DBSearch::Followed DBSearch::follow(const SearchOutcome &outcome, const Edit &edit)
{
    Followed followed{outcome, {}};
    const SearchOutcome::Asked *asked = outcome.asked.get();
    followed.changes.start = outcome.hits.sharedRows();
    if (!asked || edit.after == edit.before)
        return followed;
    if (asked->generation != edit.before) {
        // The hits name rows as they were before an edit not followed: only
        // a search tells what they are now.
        followed.outcome = search(asked->query, outcome.order, asked->scope);
        followed.changes = {{}, {}, true};
        return followed;
    }
    auto next = std::make_shared<SearchOutcome::Asked>(*asked);
    next->generation = edit.after;
    const auto renumbered = [&gone = edit.gone](int row) {
        if (gone.empty())
            return row;
        const auto at = std::lower_bound(gone.cbegin(), gone.cend(), row);
        return at != gone.cend() && *at == row ? -1 : row - int(at - gone.cbegin());
    };
    const std::vector<int> &old = outcome.hits.rowNumbers();
    if (!edit.gone.empty()) {
        auto numbered = std::make_shared<std::vector<int>>(old.size());
        std::transform(old.cbegin(), old.cend(), numbered->begin(), renumbered);
        followed.changes.start = std::move(numbered);
    }
    static const std::vector<int> noRows;
    const std::vector<int> &start = followed.changes.start ? *followed.changes.start : noRows;
    followed.outcome.asked = next;
    if (outcome.status != SearchOutcome::Status::Counted)
        return followed;

    // The touched rows that pass now, in their new numbers.
    const Query &query = parsedForFollow(asked->query);
    std::vector<int> passing;
    const TermFilter &filter = query.filter();
    for (const int touched : edit.touched) {
        const int row = renumbered(touched);
        if (row < 0 || row >= loaded.rowCount() || !loaded.isLive(row) || !filter.isValid())
            continue;
        if (!asked->scope.isWholeLibrary() && !asked->scope.itemIds.contains(loaded.cell(row, IdColumn)))
            continue;
        if (checkRow(filter, row, asked->keyColumn) == TermFilter::Verdict::Accepted)
            passing.push_back(row);
    }
    const bool ranked = outcome.order == SearchOutcome::Order::BestMatch;
    std::vector<Placed> placed(passing.size());
    if (ranked && !passing.empty()) {
        const HitRanking ranking(loaded, builtIndex.get(), rankedColumn(asked->keyColumn), TitleColumn);
        const std::vector<HitRanking::Rank> ranks = ranking.ranksBy({query.made.terms, query.lookups}, passing,
                                                                    asked->weights);
        for (size_t p = 0; p < passing.size(); ++p)
            placed[p].rank = ranks[p];
    }
    for (size_t p = 0; p < passing.size(); ++p)
        placed[p].row = passing[p];
    const auto before = [ranked](const HitRanking::Rank &a, int rowA, const HitRanking::Rank &b, int rowB) {
        return ranked ? HitRanking::before(a, rowA, b, rowB) : rowA < rowB;
    };
    std::sort(placed.begin(), placed.end(),
              [&before](const Placed &a, const Placed &b) { return before(a.rank, a.row, b.rank, b.row); });

    // The hits of touched rows, by their places among the hits: found by
    // halves in library order, by one pass nearest first.
    std::vector<int> touchedAt;
    if (ranked) {
        for (size_t at = 0; at < old.size(); ++at) {
            if (std::binary_search(edit.touched.cbegin(), edit.touched.cend(), old[at]))
                touchedAt.push_back(int(at));
        }
    } else {
        for (const int touched : edit.touched) {
            const auto at = std::lower_bound(old.cbegin(), old.cend(), touched);
            if (at != old.cend() && *at == touched)
                touchedAt.push_back(int(at - old.cbegin()));
        }
    }
    // Which placed rows were hits, by row.
    std::vector<std::pair<int, size_t>> byRow;
    byRow.reserve(placed.size());
    for (size_t p = 0; p < placed.size(); ++p)
        byRow.emplace_back(placed[p].row, p);
    std::sort(byRow.begin(), byRow.end());
    for (const int at : touchedAt) {
        const int row = start[size_t(at)];
        const auto found = std::lower_bound(byRow.cbegin(), byRow.cend(), std::make_pair(row, size_t(0)));
        if (row >= 0 && found != byRow.cend() && found->first == row)
            placed[found->second].oldAt = at;
    }

    static const std::vector<HitRanking::Rank> noRanks;
    const std::vector<HitRanking::Rank> &oldRanks = asked->ranks ? *asked->ranks : noRanks;
    const auto staying = std::count_if(placed.cbegin(), placed.cend(), [](const Placed &p) { return p.oldAt >= 0; });
    const bool added = size_t(staying) < placed.size();
    const bool removed = size_t(staying) < touchedAt.size();
    if (!added && !removed && (!ranked || placed.empty())) {
        // The touched hits stay where they are, and so does every other:
        // the list of rows is shared, only the edited cells are shown anew.
        for (Placed &p : placed)
            p.finalAt = p.oldAt;
        followed.changes.steps = stepsTo(start, touchedAt, placed, ranked, oldRanks);
        followed.outcome.hits = SearchHits(loaded.allRows(), followed.changes.start);
        return followed;
    }

    // The hits kept as they were and the placed ones, merged in order.
    std::vector<int> rows;
    std::vector<HitRanking::Rank> ranks;
    rows.reserve(old.size() - touchedAt.size() + placed.size());
    if (ranked)
        ranks.reserve(rows.capacity());
    auto skip = touchedAt.cbegin();
    auto next_placed = placed.begin();
    for (size_t at = 0; at <= old.size(); ++at) {
        const bool end = at == old.size();
        if (!end && skip != touchedAt.cend() && *skip == int(at)) {
            ++skip;
            continue;
        }
        const HitRanking::Rank keptRank = ranked && !end ? oldRanks[at] : HitRanking::Rank();
        while (next_placed != placed.end()
               && (end || before(next_placed->rank, next_placed->row, keptRank, start[at]))) {
            next_placed->finalAt = int(rows.size());
            rows.push_back(next_placed->row);
            if (ranked)
                ranks.push_back(next_placed->rank);
            ++next_placed;
        }
        if (end)
            break;
        rows.push_back(start[at]);
        if (ranked)
            ranks.push_back(keptRank);
    }

    followed.changes.steps = stepsTo(start, touchedAt, placed, ranked, oldRanks);
    if (int(followed.changes.steps.size()) > MaxFollowSteps)
        followed.changes = {{}, {}, true};
    if (ranked)
        next->ranks = std::make_shared<const std::vector<HitRanking::Rank>>(std::move(ranks));
    const int count = int(rows.size());
    followed.outcome.hits = SearchHits(loaded.allRows(), std::move(rows));
    if (count > 0)
        followed.outcome.separatingHint = false;
    return followed;
}

std::vector<HitStep> DBSearch::stepsTo(const std::vector<int> &start, const std::vector<int> &touchedAt,
                                       const std::vector<Placed> &placed, bool moves,
                                       const std::vector<HitRanking::Rank> &oldRanks)
{
    std::vector<HitStep> steps;
    std::vector<int> staying;
    for (const Placed &p : placed) {
        if (p.oldAt >= 0)
            staying.push_back(p.oldAt);
    }
    std::sort(staying.begin(), staying.end());
    // The hits that go, the last first, runs as one step.
    std::vector<int> going;
    std::set_difference(touchedAt.cbegin(), touchedAt.cend(), staying.cbegin(), staying.cend(),
                        std::back_inserter(going));
    for (size_t k = going.size(); k > 0;) {
        const int last = going[--k];
        int first = last;
        while (k > 0 && going[k - 1] == first - 1)
            first = going[--k];
        steps.push_back({HitStep::Kind::Remove, first, last, 0, {}});
    }
    if (moves && staying.size() == 1) {
        // One hit changes places: out of the list less the hits that went,
        // into its place in the list less the new hits.
        const auto p = std::find_if(placed.cbegin(), placed.cend(), [](const Placed &q) { return q.oldAt >= 0; });
        const int from = p->oldAt - int(std::lower_bound(going.cbegin(), going.cend(), p->oldAt) - going.cbegin());
        const int to = p->finalAt - int(std::count_if(placed.cbegin(), placed.cend(), [&p](const Placed &q) {
                           return q.oldAt < 0 && q.finalAt < p->finalAt;
                       }));
        if (to != from)
            steps.push_back({HitStep::Kind::Move, from, from, to, {}});
    } else if (moves && !staying.empty()) {
        // Nearest first, a staying hit may change places: each is put after
        // the last hit already in order that comes before it.
        struct Shown
        {
            int row;
            HitRanking::Rank rank;
            bool settled;
        };
        std::vector<Shown> list;
        list.reserve(start.size());
        auto gone = going.cbegin();
        for (size_t at = 0; at < start.size(); ++at) {
            if (gone != going.cend() && *gone == int(at)) {
                ++gone;
                continue;
            }
            const bool touched = std::binary_search(touchedAt.cbegin(), touchedAt.cend(), int(at));
            list.push_back({start[at], at < oldRanks.size() ? oldRanks[at] : HitRanking::Rank(), !touched});
        }
        for (const Placed &p : placed) {
            if (p.oldAt < 0)
                continue;
            const auto here = std::find_if(list.cbegin(), list.cend(),
                                           [&p](const Shown &s) { return !s.settled && s.row == p.row; });
            const int from = int(here - list.cbegin());
            list.erase(here);
            int to = 0;
            for (int at = int(list.size()) - 1; at >= 0; --at) {
                const Shown &s = list[size_t(at)];
                if (s.settled && HitRanking::before(s.rank, s.row, p.rank, p.row)) {
                    to = at + 1;
                    break;
                }
            }
            list.insert(list.cbegin() + to, {p.row, p.rank, true});
            if (to != from)
                steps.push_back({HitStep::Kind::Move, from, from, to, {}});
        }
    }
    // New hits, runs of neighbours as one step, the first first.
    for (size_t p = 0; p < placed.size();) {
        if (placed[p].oldAt >= 0) {
            ++p;
            continue;
        }
        HitStep insert{HitStep::Kind::Insert, placed[p].finalAt, 0, 0, {}};
        for (; p < placed.size() && placed[p].oldAt < 0 && placed[p].finalAt == insert.first + int(insert.rows.size());
             ++p)
            insert.rows.push_back(placed[p].row);
        insert.last = insert.first + int(insert.rows.size()) - 1;
        steps.push_back(std::move(insert));
    }
    // The staying hits show their new cells where they now stand.
    std::vector<int> updated;
    for (const Placed &p : placed) {
        if (p.oldAt >= 0)
            updated.push_back(p.finalAt);
    }
    std::sort(updated.begin(), updated.end());
    for (size_t k = 0; k < updated.size();) {
        const int first = updated[k];
        int last = first;
        while (++k < updated.size() && updated[k] == last + 1)
            ++last;
        steps.push_back({HitStep::Kind::Update, first, last, 0, {}});
    }
    return steps;
}
