#include "search/DBSearch.h"

#include "search/PersianLetters.h"
#include "search/SearchExpression.h"
#include "search/SearchResults.h"
#include "search/SearchTextModel.h"
#include "store/DBConnection.h"
#include "store/Statement.h"
#include "store/TableCodes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <future>

namespace {

// Vowel marks allowed after a base letter.
const QString markGroup = SearchExpression::markGroup();

// A plain letter's group as the alternation its folded form stands for.
QString variantGroup(const PersianLetters::Variant &variant)
{
    QString group = QStringLiteral("(");
    for (const char16_t form : variant.forms) {
        if (group.size() > 1)
            group += QLatin1Char('|');
        group += QChar(form);
    }
    return group + QLatin1Char(')');
}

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

QString DBSearch::makePattern(const QString &query)
{
    QString separated = query.trimmed();
    separated.replace(QLatin1Char('+'), QLatin1Char(','));
    separated.replace(QLatin1Char('/'), QLatin1Char(','));
    separated.replace(QLatin1Char(';'), QLatin1Char(','));
    // What a Persian keyboard types for the comma and semicolon keys.
    separated.replace(QChar(0x060C), QLatin1Char(','));
    separated.replace(QChar(0x061B), QLatin1Char(','));
    const QStringList parts = separated.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList folded;
    plainWords.clear();
    inexactTerms.clear();
    bool allPlain = !parts.isEmpty();
    for (const QString &part : parts) {
        const QString term = foldTerm(wordBoundary + part.trimmed() + wordBoundary);
        folded.append(term);
        terms.append(term);
        bool exact = false;
        const QString word = WordIndex::plainWord(stripMarks(part.trimmed()), &exact);
        allPlain = allPlain && !word.isEmpty();
        plainWords.append(word);
        if (!exact)
            inexactTerms.append(term);
    }
    const QString pattern = TermFilter::combine(folded);
    plainWordsPattern = allPlain ? pattern : QString();
    if (!allPlain)
        plainWords.clear();
    return pattern;
}

QString DBSearch::foldTerm(const QString &term) const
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
        out.replace(QChar(variant.letter), variantGroup(variant));
    return out;
}

QString DBSearch::stripMarks(const QString &term) const
{
    QString stripped = term;
    for (const std::u16string_view marks : PersianLetters::strippedFromQuery)
        stripped.remove(QString::fromUtf16(marks.data(), qsizetype(marks.size())));
    return stripped;
}

void DBSearch::applyFilter(const QString &pattern, SearchResults *result)
{
    waitForTexts();
    separatingHint = false;
    filterPattern = pattern;
    // `terms` are the folded terms of the last makePattern(); the filter
    // only uses them when they add up to exactly this pattern.
    filter.reset();
    // A pattern of plain words always compiles.
    outcome = isPlainWordQuery() || currentFilter().isValid() ? Outcome::Counted : Outcome::Invalid;
    if (!decideRows())
        outcome = Outcome::TooComplex;
    // The proxy drops its mapping and builds it again from `acceptedRows`
    // only when its rows are asked for: diffing every source row against
    // the last search would cost more than a rare word's whole search.
    invalidate();
    hitCount = int(acceptedRows.count(true));
    std::vector<int> hits;
    hits.reserve(size_t(hitCount));
    // Unsorted, the proxy lists the accepted rows in source order.
    for (int row = 0; int(hits.size()) < hitCount; ++row)
        if (acceptedRows.testBit(row))
            hits.push_back(row);
    result->setHits(texts->texts().columns(), std::move(hits));
}

QString DBSearch::countText() const
{
    switch (outcome) {
    case Outcome::Invalid: return QStringLiteral(u"عبارت جستجو نادرست است");
    case Outcome::TooComplex: return QStringLiteral(u"عبارت جستجو بیش از حد پیچیده است");
    case Outcome::Counted: break;
    }
    const QString count = QStringLiteral(u"تعداد نتایج: ") + QString::number(hitCount);
    if (separatingHint)
        return count + QLatin1Char('\n')
            + QStringLiteral(u"برای جستجوی چند واژه جدا از هم، میان آنها «/» یا «،» بگذارید");
    return count;
}

bool DBSearch::suggestSeparating(const QString &query)
{
    if (outcome != Outcome::Counted || hitCount != 0)
        return false;
    const QString typed = query.trimmed();
    for (const QChar separator : QStringView(u",+/;\u060C\u061B")) {
        if (typed.contains(separator))
            return false;
    }
    const QStringList words = typed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || words.size() > MaxSeparatedWords)
        return false;
    bool eachFinds = true;
    SearchResults scratch;
    for (const QString &word : words) {
        terms.clear();
        applyFilter(makePattern(word), &scratch);
        if (outcome != Outcome::Counted || hitCount == 0) {
            eachFinds = false;
            break;
        }
    }
    // The last search is the query's again, for the hits it opens.
    terms.clear();
    applyFilter(makePattern(query), &scratch);
    separatingHint = eachFinds && outcome == Outcome::Counted && hitCount == 0;
    return separatingHint;
}

const TermFilter &DBSearch::currentFilter() const
{
    // `terms` are the folded terms of the last makePattern(); the filter
    // only uses them when they add up to exactly this pattern.
    if (!filter)
        filter.emplace(filterPattern, terms);
    return *filter;
}

bool DBSearch::isPlainWordQuery() const
{
    return !plainWords.isEmpty() && filterPattern == plainWordsPattern;
}

DBSearch::Decided DBSearch::decideByIndex()
{
    const int key = filterKeyColumn();
    if (!builtIndex || editedSinceLoad || !isPlainWordQuery() || filterRole() != Qt::DisplayRole || key < 0
        || key >= builtIndex->columnCount() || !loadedColumn(key))
        return Decided::NotByIndex;
    const WordIndex::Candidates found = builtIndex->candidates(key, plainWords);
    const SearchTexts &loaded = texts->texts();
    const QStringList &cells = *loadedColumn(key);
    std::optional<TermFilter> inexact;
    if (!inexactTerms.isEmpty())
        inexact.emplace(TermFilter::combine(inexactTerms), inexactTerms);
    auto irregular = found.irregular.cbegin();
    for (const int row : found.rows) {
        while (irregular != found.irregular.cend() && *irregular < row)
            ++irregular;
        const TermFilter *check = nullptr;
        if (irregular != found.irregular.cend() && *irregular == row)
            check = &currentFilter();
        else if (inexact)
            check = &*inexact;
        if (!check) {
            acceptedRows.setBit(row);
            continue;
        }
        const TermFilter::Verdict verdict = check->check(cells.at(row), loaded.wellFormed(),
                                                         SearchExpression::TextMarks(loaded.marks(row, key)),
                                                         loaded.beforeNonJoiners(row, key));
        if (verdict == TermFilter::Verdict::GaveUp)
            return Decided::GaveUp;
        acceptedRows.setBit(row, verdict == TermFilter::Verdict::Accepted);
    }
    return Decided::Done;
}

bool DBSearch::decideRows()
{
    rowsDecided = false;
    usedIndex = false;
    const QAbstractItemModel *source = sourceModel();
    const int rows = source ? source->rowCount() : 0;
    acceptedRows = QBitArray(rows);
    const Decided byIndex = decideByIndex();
    if (byIndex != Decided::NotByIndex) {
        usedIndex = true;
        rowsDecided = true;
        if (byIndex == Decided::GaveUp)
            acceptedRows.fill(false);
        return byIndex == Decided::Done;
    }
    if (!currentFilter().isValid()) {
        rowsDecided = true;
        return true;
    }
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < rows; ++row) {
        const TermFilter::Verdict verdict = checkRow(row, QModelIndex());
        // A partial list would be a wrong count: list nothing instead.
        if (verdict == TermFilter::Verdict::GaveUp || timer.elapsed() > WorkBudgetMs) {
            acceptedRows.fill(false);
            rowsDecided = true;
            return false;
        }
        acceptedRows.setBit(row, verdict == TermFilter::Verdict::Accepted);
    }
    rowsDecided = true;
    return true;
}

bool DBSearch::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (rowsDecided && !sourceParent.isValid() && sourceRow < acceptedRows.size())
        return acceptedRows.testBit(sourceRow);
    return checkRow(sourceRow, sourceParent) == TermFilter::Verdict::Accepted;
}

TermFilter::Verdict DBSearch::checkRow(int sourceRow, const QModelIndex &sourceParent) const
{
    using Verdict = TermFilter::Verdict;
    const QAbstractItemModel *source = sourceModel();
    const auto check = [&](int column) {
        if (filterRole() == Qt::DisplayRole && !sourceParent.isValid()) {
            if (const QStringList *cells = loadedColumn(column)) {
                const SearchTexts &loaded = texts->texts();
                return currentFilter().check(cells->at(sourceRow), loaded.wellFormed(),
                                             SearchExpression::TextMarks(loaded.marks(sourceRow, column)),
                                             loaded.beforeNonJoiners(sourceRow, column));
            }
        }
        return currentFilter().check(source->index(sourceRow, column, sourceParent).data(filterRole()).toString());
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
