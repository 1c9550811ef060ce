#include "search/DBSearch.h"

#include "search/HitRanking.h"
#include "search/PersianLetters.h"
#include "search/SearchExpression.h"
#include "search/SearchTextModel.h"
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

} // namespace

// Written by the workers, read on the GUI thread only after the worker
// that wrote it has ended (QThread::wait).
struct DBSearch::Work
{
    std::atomic_bool cancel{false};
    SearchTexts texts;
    QString error;
    // Set once `texts` is complete; the index build waits for it.
    std::promise<void> read;
    std::shared_ptr<WordIndex> index;
};

DBSearch::DBSearch(DBConnection *db, QObject *parent)
    : QSortFilterProxyModel(parent)
    , db(db)
    , texts(new SearchTextModel(this))
{
    // textsChanged() edits the index with the texts; after any other
    // edit, the index no longer describes them.
    const auto changed = [this] {
        if (!followingStore)
            editedSinceLoad = true;
        rowsDecided = false;
    };
    connect(texts, &QAbstractItemModel::dataChanged, this, changed);
    connect(texts, &QAbstractItemModel::rowsInserted, this, changed);
    connect(texts, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(texts, &QAbstractItemModel::rowsMoved, this, changed);
    connect(texts, &QAbstractItemModel::layoutChanged, this, changed);
    setSourceModel(texts);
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
    stopWorkers();
    rowsDecided = false;
    builtIndex.reset();
    pendingChanges.clear();
    texts->setTexts({});
    editedSinceLoad = false;

    work = std::make_shared<Work>();
    const std::shared_ptr<Work> shared = work;
    const char *path = db && db->handle ? sqlite3_db_filename(db->handle, "main") : nullptr;
    const QString fileName = path ? QString::fromUtf8(path) : QString();
    if (fileName.isEmpty()) {
        // A library without a file of its own (in memory, temporary) can
        // only be read through the window's connection, here.
        shared->texts = SearchTexts::read(db ? db->handle : nullptr, shared->cancel, &shared->error);
        shared->read.set_value();
    } else {
        loader = QThread::create([shared, fileName] {
            shared->texts = SearchTexts::readFile(fileName, DBConnection::BusyTimeoutMs, shared->cancel,
                                                  &shared->error);
            shared->read.set_value();
        });
        loader->setObjectName(QStringLiteral("search texts"));
        connect(loader, &QThread::finished, this, &DBSearch::takeTexts);
        loader->start();
    }
    if (indexEnabled) {
        indexer = QThread::create([shared, read = shared->read.get_future().share()] {
            read.wait();
            if (shared->cancel || shared->texts.rowCount() == 0)
                return;
            // Titles and texts, the columns a search may filter; shared, not copied.
            const QList<QStringList> columns = shared->texts.columns().mid(0, TextColumn + 1);
            auto index = std::make_shared<WordIndex>(WordIndex::build(columns, shared->cancel));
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
    // A copy of implicitly shared lists: the index thread may still read them.
    texts->setTexts(work->texts);
    editedSinceLoad = false;
    rowsDecided = false;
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
    if (builtIndex) {
        for (const IndexChange &change : pendingChanges)
            applyChange(*builtIndex, change);
    }
    pendingChanges.clear();
    releaseWork();
}

void DBSearch::releaseWork()
{
    // Once neither worker reads the texts, the source model holds the only
    // copy: editing it then detaches nothing.
    if (work && !loader && !indexer)
        work->texts = {};
}

const QStringList *DBSearch::loadedColumn(int column) const
{
    if (column < 0 || column >= SearchTexts::ColumnCount)
        return nullptr;
    return &texts->texts().column(column);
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
    Query asked = parse(query);
    Decision decision = decide(asked);
    const QBitArray within = rowsWithin(scope);
    if (!within.isEmpty())
        decision.accepted &= within;
    current = std::move(asked);
    acceptedRows = std::move(decision.accepted);
    rowsDecided = true;
    // The proxy drops its mapping and builds it again from `acceptedRows`
    // only when its rows are asked for: diffing every source row against
    // the last search would cost more than a rare word's whole search.
    invalidate();

    SearchOutcome outcome;
    outcome.status = decision.status;
    outcome.pattern = current.made.pattern;
    outcome.terms = current.made.terms;
    outcome.byIndex = decision.byIndex;
    outcome.order = order;
    outcome.scopeName = scope.isWholeLibrary() ? QString() : scope.name;
    const int hitCount = int(acceptedRows.count(true));
    // Unsorted, the proxy lists the accepted rows in source order.
    std::vector<int> rows = setBits(acceptedRows, hitCount);
    if (order == SearchOutcome::Order::BestMatch && rows.size() > 1) {
        const int key = filterKeyColumn() >= 0 ? filterKeyColumn() : int(TextColumn);
        const HitRanking ranking(texts->texts(), usableIndex(), key, TitleColumn);
        rows = ranking.order({current.made.terms, current.lookups}, rows);
    }
    outcome.hits = SearchHits(texts->texts().columns(), std::move(rows));
    outcome.separatingHint = outcome.status == SearchOutcome::Status::Counted && hitCount == 0
        && separatingHelps(query, within);
    return outcome;
}

QBitArray DBSearch::rowsWithin(const SearchScope &scope) const
{
    if (scope.isWholeLibrary())
        return {};
    QBitArray rows(texts->rowCount());
    for (const int row : texts->texts().rowsOf(scope.itemIds))
        rows.setBit(row);
    return rows;
}

const WordIndex *DBSearch::usableIndex() const
{
    return builtIndex && !editedSinceLoad && filterRole() == Qt::DisplayRole ? builtIndex.get() : nullptr;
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
    const int key = filterKeyColumn();
    if (!builtIndex || editedSinceLoad || query.plainWords.isEmpty() || filterRole() != Qt::DisplayRole || key < 0
        || key >= builtIndex->columnCount() || !loadedColumn(key))
        return Decided::NotByIndex;
    const WordIndex::Candidates found = builtIndex->candidates(key, query.plainWords);
    const SearchTexts &loaded = texts->texts();
    const QStringList &cells = *loadedColumn(key);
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
        const TermFilter::Verdict verdict = check->check(cells.at(row), loaded.wellFormed(),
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
    const QAbstractItemModel *source = sourceModel();
    decision.accepted = QBitArray(source ? source->rowCount() : 0);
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
        const TermFilter::Verdict verdict = checkRow(filter, row, QModelIndex());
        if (verdict == TermFilter::Verdict::GaveUp || timer.elapsed() > WorkBudgetMs)
            return false;
        accepted.setBit(row, verdict == TermFilter::Verdict::Accepted);
    }
    return true;
}

bool DBSearch::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (rowsDecided && !sourceParent.isValid() && sourceRow < acceptedRows.size())
        return acceptedRows.testBit(sourceRow);
    return checkRow(current.filter(), sourceRow, sourceParent) == TermFilter::Verdict::Accepted;
}

TermFilter::Verdict DBSearch::checkRow(const TermFilter &filter, int sourceRow, const QModelIndex &sourceParent) const
{
    using Verdict = TermFilter::Verdict;
    const QAbstractItemModel *source = sourceModel();
    const auto check = [&](int column) {
        if (filterRole() == Qt::DisplayRole && !sourceParent.isValid()) {
            if (const QStringList *cells = loadedColumn(column)) {
                const SearchTexts &loaded = texts->texts();
                return filter.check(cells->at(sourceRow), loaded.wellFormed(),
                                    SearchExpression::TextMarks(loaded.marks(sourceRow, column)),
                                    loaded.beforeNonJoiners(sourceRow, column));
            }
        }
        return filter.check(source->index(sourceRow, column, sourceParent).data(filterRole()).toString());
    };
    const int key = filterKeyColumn();
    if (key >= 0)
        return check(key);
    for (int column = 0; column < source->columnCount(sourceParent); ++column) {
        const Verdict verdict = check(column);
        if (verdict != Verdict::Rejected)
            return verdict;
    }
    return Verdict::Rejected;
}

void DBSearch::textsChanged(const QStringList &itemIds)
{
    if (itemIds.isEmpty())
        return;
    waitForTexts();
    const QSet<QString> ids(itemIds.cbegin(), itemIds.cend());
    IndexChange change;
    change.dropped = texts->texts().rowsOf(ids);
    const QList<QStringList> fresh = readTexts(itemIds);
    change.firstAdded = texts->texts().rowCount() - int(change.dropped.size());
    // Titles and texts, the columns the index holds; shared, not copied.
    change.added = fresh.mid(0, TextColumn + 1);

    // The proxy maps again only the rows that went and filters only the
    // rows that came; the next search decides every row.
    followingStore = true;
    texts->dropRows(change.dropped);
    texts->appendRows(fresh);
    followingStore = false;
    rowsDecided = false;

    if (builtIndex)
        applyChange(*builtIndex, change);
    else if (indexer)
        pendingChanges.push_back(std::move(change));
}

void DBSearch::applyChange(WordIndex &index, const IndexChange &change)
{
    index.removeRows(change.dropped);
    for (int column = 0; column < change.added.size(); ++column) {
        const QStringList &values = change.added.at(column);
        for (int k = 0; k < values.size(); ++k)
            index.appendText(column, change.firstAdded + k, values.at(k));
    }
}

QList<QStringList> DBSearch::readTexts(const QStringList &itemIds) const
{
    QList<QStringList> rows(SearchTexts::ColumnCount);
    if (!db)
        return rows;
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
                     QLatin1String("SELECT idText,Text FROM ") + textTable + QLatin1String(" WHERE idText") + in
                         + QLatin1String(" ORDER BY rowid;"));
    // Title, text and id, as the full query gives them: a text whose item
    // is missing has neither title nor id.
    while (stored.next()) {
        const QString id = stored.text(0);
        const auto node = names.constFind(id);
        const bool known = node != names.cend();
        rows[TitleColumn].append(known ? *node : QString());
        rows[TextColumn].append(stored.text(1));
        rows[IdColumn].append(known ? id : QString());
    }
    if (nodes.failed() || stored.failed())
        return QList<QStringList>(SearchTexts::ColumnCount);
    return rows;
}
