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

} // namespace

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
    const int hitCount = int(decision.accepted.count(true));
    std::vector<int> rows = setBits(decision.accepted, hitCount);
    if (order == SearchOutcome::Order::BestMatch && !rows.empty()) {
        const int key = keyColumn >= 0 && keyColumn < SearchTexts::ColumnCount ? keyColumn : int(TextColumn);
        const HitRanking ranking(loaded, builtIndex.get(), key, TitleColumn);
        rows = ranking.order({asked.made.terms, asked.lookups}, rows);
    }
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
        const TermFilter::Verdict verdict = checkRow(filter, row);
        if (verdict == TermFilter::Verdict::GaveUp || timer.elapsed() > WorkBudgetMs)
            return false;
        accepted.setBit(row, verdict == TermFilter::Verdict::Accepted);
    }
    return true;
}

TermFilter::Verdict DBSearch::checkRow(const TermFilter &filter, int row) const
{
    using Verdict = TermFilter::Verdict;
    const auto check = [&](int column) {
        return filter.check(loaded.cell(row, column), loaded.wellFormed(),
                            SearchExpression::TextMarks(loaded.marks(row, column)),
                            loaded.beforeNonJoiners(row, column));
    };
    if (keyColumn >= 0 && keyColumn < SearchTexts::ColumnCount)
        return check(keyColumn);
    for (int column = 0; column < SearchTexts::ColumnCount; ++column) {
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
    const std::optional<std::vector<StoredText>> fresh = readTexts(itemIds);
    if (!fresh)
        return;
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
    const auto noteCells = [&indexEdits](int row, const SearchTexts::Row &before, const SearchTexts::Row &after) {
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
    renumberIfDue();
}

void DBSearch::renumberIfDue()
{
    const int dead = loaded.rowCount() - loaded.liveCount();
    // The index must describe the rows before they move: not while it is
    // still being built.
    if (dead < MinDeadToRenumber || dead < loaded.liveCount() || indexer)
        return;
    std::vector<int> gone;
    gone.reserve(size_t(dead));
    for (int row = 0; row < loaded.rowCount(); ++row) {
        if (!loaded.isLive(row))
            gone.push_back(row);
    }
    loaded = loaded.compacted();
    if (builtIndex)
        builtIndex->removeRows(gone);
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
