#include "search/DBSearch.h"

#include "search/PersianLetters.h"
#include "search/SearchExpression.h"
#include "search/SearchResults.h"
#include "search/SearchTextModel.h"
#include "store/DBConnection.h"

#include <QElapsedTimer>
<<<<<<< HEAD
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <future>
=======
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QStandardItemModel>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>
>>>>>>> p21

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
    std::shared_ptr<const WordIndex> index;
};

DBSearch::DBSearch(DBConnection *db, QObject *parent)
    : QSortFilterProxyModel(parent)
    , db(db)
    , texts(new SearchTextModel(this))
{
    // Nothing in the program edits the texts after loading; should
    // anything, the index no longer describes them.
    const auto changed = [this] {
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
            auto index = std::make_shared<const WordIndex>(WordIndex::build(columns, shared->cancel));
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
<<<<<<< HEAD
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
=======
    // Titles and texts, the columns a search may filter; shared, not copied.
    const QList<QStringList> columns = loaded.mid(0, TextColumn + 1);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    cancelIndex = cancel;
    indexWatcher = new QFutureWatcher<std::shared_ptr<WordIndex>>(this);
    connect(indexWatcher, &QFutureWatcherBase::finished, this, &DBSearch::takeIndex);
    indexWatcher->setFuture(QtConcurrent::run(
        [columns, cancel] { return std::make_shared<WordIndex>(WordIndex::build(columns, *cancel)); }));
>>>>>>> p21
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
    invalidateFilter();
    hitCount = rowCount();
    std::vector<int> hits;
    hits.reserve(size_t(hitCount));
    // Unsorted, the proxy lists the accepted rows in source order.
    for (int row = 0; rowsDecided && row < acceptedRows.size(); ++row)
        if (acceptedRows.testBit(row))
            hits.push_back(row);
    for (int row = 0; !rowsDecided && row < hitCount; ++row)
        hits.push_back(mapToSource(index(row, 0)).row());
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
    if (itemIds.isEmpty() || sourceModel() != texts)
        return;
    // An index still being built holds the texts as they were before.
    waitForIndex();
    const QSet<QString> ids(itemIds.cbegin(), itemIds.cend());
    std::vector<int> gone;
    if (loaded.size() > IdColumn) {
        const QStringList &cells = loaded.at(IdColumn);
        for (int row = 0; row < cells.size(); ++row) {
            if (ids.contains(cells.at(row)))
                gone.push_back(row);
        }
    }
    const QList<QStringList> fresh = readTexts(itemIds);
    // Detached while it changes, so the proxy filters nothing until the next
    // search decides every row at once.
    setSourceModel(nullptr);
    dropTextRows(gone);
    appendTextRows(fresh);
    setSourceModel(texts);
    loadedIntact = true;
    rowsDecided = false;
}

QList<QStringList> DBSearch::readTexts(const QStringList &itemIds) const
{
    QStringList literals;
    literals.reserve(itemIds.size());
    for (const QString &id : itemIds)
        literals.append(DBConnection::quote(id));
    const QString in = QLatin1String(" IN (") + literals.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString tree = TableCodes::TreeTable;
    const QString textTable = tree + TableCodes::TextTableSuffix;
    // Two scans with the ids as a set; a join would index the whole tree
    // table first, for a handful of rows.
    const QList<QStringList> stored = db->select(QLatin1String("SELECT idText,Text FROM ") + textTable
                                                 + QLatin1String(" WHERE idText") + in
                                                 + QLatin1String(" ORDER BY rowid;"));
    const QList<QStringList> nodes = db->select(QLatin1String("SELECT id,Name FROM ") + tree
                                                + QLatin1String(" WHERE id") + in + QLatin1Char(';'));
    QHash<QString, QString> names;
    for (int row = 0; nodes.size() == 2 && row < nodes.at(0).size(); ++row)
        names.insert(nodes.at(0).at(row), nodes.at(1).at(row));
    // Title, text and id, as the start-up query gives them: a text whose item
    // is missing has neither title nor id.
    QList<QStringList> rows(3);
    for (int row = 0; stored.size() == 2 && row < stored.at(0).size(); ++row) {
        const QString &id = stored.at(0).at(row);
        const auto node = names.constFind(id);
        const bool known = node != names.cend();
        rows[TitleColumn].append(known ? *node : QString());
        rows[TextColumn].append(stored.at(1).at(row));
        rows[IdColumn].append(known ? id : QString());
    }
    return rows;
}

void DBSearch::dropTextRows(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // Contiguous runs from the end, so the rows before keep their numbers.
    for (auto last = rows.crbegin(); last != rows.crend();) {
        auto first = last;
        while (std::next(first) != rows.crend() && *std::next(first) == *first - 1)
            ++first;
        texts->removeRows(*first, *last - *first + 1);
        last = std::next(first);
    }
    const auto without = [&rows](auto &values) {
        auto gone = rows.cbegin();
        qsizetype kept = 0;
        for (qsizetype row = 0; row < values.size(); ++row) {
            if (gone != rows.cend() && *gone == row) {
                ++gone;
                continue;
            }
            values[kept++] = values.at(row);
        }
        values.resize(kept);
    };
    for (QStringList &values : loaded)
        without(values);
    for (QByteArray &marks : loadedMarks)
        without(marks);
    for (QList<quint64> &before : loadedBeforeNonJoiners)
        without(before);
    if (builtIndex)
        builtIndex->removeRows(rows);
}

void DBSearch::appendTextRows(const QList<QStringList> &rows)
{
    const int added = rows.isEmpty() ? 0 : int(rows.first().size());
    if (added == 0)
        return;
    // A library that had no texts at start-up has no columns yet.
    const int columns = int(rows.size());
    while (loaded.size() < columns)
        loaded.append(QStringList(loaded.isEmpty() ? 0 : loaded.first().size()));
    while (loadedMarks.size() < columns)
        loadedMarks.append(QByteArray(loaded.first().size(), char(SearchExpression::TextMarks::Any)));
    while (loadedBeforeNonJoiners.size() < columns)
        loadedBeforeNonJoiners.append(QList<quint64>(loaded.first().size(), 0));
    if (texts->columnCount() < columns)
        texts->setColumnCount(columns);

    const int first = int(loaded.first().size());
    texts->setRowCount(first + added);
    for (int column = 0; column < columns; ++column) {
        for (int k = 0; k < added; ++k) {
            const QString &value = rows.at(column).at(k);
            const int row = first + k;
            loaded[column].append(value);
            texts->setItem(row, column, new QStandardItem(value));
            const auto marks = SearchExpression::marksIn(value);
            loadedMarks[column].append(char(marks));
            loadedBeforeNonJoiners[column].append(marks == SearchExpression::TextMarks::NonJoinersOnly
                                                      ? SearchExpression::lettersBeforeNonJoiners(value)
                                                      : 0);
            if (builtIndex && column <= TextColumn)
                builtIndex->appendText(column, row, value);
        }
    }
    loadedWellFormed = loadedWellFormed && std::all_of(rows.cbegin(), rows.cend(), [](const QStringList &values) {
                           return std::all_of(values.cbegin(), values.cend(),
                                              [](const QString &value) { return value.isValidUtf16(); });
                       });
}
