#include "search/DBSearch.h"

#include "search/PersianLetters.h"
#include "search/SearchExpression.h"
#include "store/DBConnection.h"
#include "store/TableCodes.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QStandardItemModel>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>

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

QString textsQuery()
{
    const QString tree = TableCodes::TreeTable;
    const QString texts = tree + TableCodes::TextTableSuffix;
    return QStringLiteral("SELECT %1.Name,text,%1.ID FROM %2 LEFT JOIN %1 ON ( %1.id = %2.idText ) ;").arg(tree, texts);
}

} // namespace

DBSearch::DBSearch(DBConnection *db, QObject *parent)
    : QSortFilterProxyModel(parent)
    , db(db)
    , texts(new QStandardItemModel(this))
{
    // Nothing edits the texts after loading; should anything, read them
    // through the model again.
    const auto changed = [this] {
        loadedIntact = false;
        rowsDecided = false;
    };
    connect(texts, &QAbstractItemModel::dataChanged, this, changed);
    connect(texts, &QAbstractItemModel::rowsInserted, this, changed);
    connect(texts, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(texts, &QAbstractItemModel::rowsMoved, this, changed);
    connect(texts, &QAbstractItemModel::columnsInserted, this, changed);
    connect(texts, &QAbstractItemModel::columnsRemoved, this, changed);
    connect(texts, &QAbstractItemModel::layoutChanged, this, changed);
    connect(texts, &QAbstractItemModel::modelReset, this, changed);
}

DBSearch::~DBSearch()
{
    // The build works on its own copies; it only needs to stop early.
    if (cancelIndex)
        *cancelIndex = true;
}

void DBSearch::loadTexts()
{
    // Detached while it fills, so the proxy sees one reset, not a signal per cell.
    setSourceModel(nullptr);
    rowsDecided = false;
    texts->clear();
    loaded = db->select(textsQuery());
    const int rows = loaded.isEmpty() ? 0 : int(loaded.first().size());
    texts->setColumnCount(int(loaded.size()));
    texts->setRowCount(rows);
    for (int column = 0; column < loaded.size(); ++column) {
        const QStringList &values = loaded.at(column);
        for (int row = 0; row < rows; ++row)
            texts->setItem(row, column, new QStandardItem(values.at(row)));
    }
    loadedIntact = true;
    // Decoded from UTF-8, so always true; checked once so that matching
    // need not check every text again for every term.
    loadedWellFormed = std::all_of(loaded.cbegin(), loaded.cend(), [](const QStringList &values) {
        return std::all_of(values.cbegin(), values.cend(), [](const QString &value) { return value.isValidUtf16(); });
    });
    loadedMarks.clear();
    loadedBeforeNonJoiners.clear();
    for (const QStringList &values : std::as_const(loaded)) {
        QByteArray marks(values.size(), char(SearchExpression::TextMarks::Any));
        QList<quint64> beforeNonJoiners(values.size(), 0);
        for (int row = 0; row < values.size(); ++row) {
            marks[row] = char(SearchExpression::marksIn(values.at(row)));
            if (marks.at(row) == char(SearchExpression::TextMarks::NonJoinersOnly))
                beforeNonJoiners[row] = SearchExpression::lettersBeforeNonJoiners(values.at(row));
        }
        loadedMarks.append(marks);
        loadedBeforeNonJoiners.append(beforeNonJoiners);
    }
    setSourceModel(texts);

    if (cancelIndex)
        *cancelIndex = true;
    builtIndex.reset();
    delete indexWatcher;
    indexWatcher = nullptr;
    if (!indexEnabled || rows == 0)
        return;
    // Titles and texts, the columns a search may filter; shared, not copied.
    const QList<QStringList> columns = loaded.mid(0, TextColumn + 1);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    cancelIndex = cancel;
    indexWatcher = new QFutureWatcher<std::shared_ptr<WordIndex>>(this);
    connect(indexWatcher, &QFutureWatcherBase::finished, this, &DBSearch::takeIndex);
    indexWatcher->setFuture(QtConcurrent::run(
        [columns, cancel] { return std::make_shared<WordIndex>(WordIndex::build(columns, *cancel)); }));
}

void DBSearch::waitForIndex()
{
    if (indexWatcher) {
        indexWatcher->waitForFinished();
        takeIndex();
    }
}

void DBSearch::takeIndex()
{
    if (!indexWatcher || builtIndex || !indexWatcher->isFinished())
        return;
    builtIndex = indexWatcher->result();
}

const QStringList *DBSearch::loadedColumn(int column) const
{
    if (!loadedIntact || sourceModel() != texts || column < 0 || column >= loaded.size())
        return nullptr;
    return &loaded.at(column);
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
        for (const QChar c : std::as_const(normal)) {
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

void DBSearch::applyFilter(const QString &pattern, QStandardItemModel *result)
{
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
    const int columns = columnCount();
    result->setColumnCount(columns);
    result->setRowCount(hitCount);
    for (int row = 0; row < hitCount; ++row) {
        const int sourceRow = mapToSource(index(row, 0)).row();
        for (int column = 0; column < columns; ++column) {
            const QStringList *cells = loadedColumn(column);
            const QString text = cells ? cells->at(sourceRow) : index(row, column).data().toString();
            result->setItem(row, column, new QStandardItem(text));
        }
    }
}

QString DBSearch::countText() const
{
    switch (outcome) {
    case Outcome::Invalid: return QStringLiteral(u"عبارت جستجو نادرست است");
    case Outcome::TooComplex: return QStringLiteral(u"عبارت جستجو بیش از حد پیچیده است");
    case Outcome::Counted: break;
    }
    return QStringLiteral(u"تعداد نتایج: ") + QString::number(hitCount);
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
    if (!builtIndex || !isPlainWordQuery() || filterRole() != Qt::DisplayRole || key < 0
        || key >= builtIndex->columnCount() || !loadedColumn(key))
        return Decided::NotByIndex;
    const WordIndex::Candidates found = builtIndex->candidates(key, plainWords);
    const QStringList &cells = *loadedColumn(key);
    const QByteArray &marks = loadedMarks.at(key);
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
        const TermFilter::Verdict verdict = check->check(cells.at(row), loadedWellFormed,
                                                         SearchExpression::TextMarks(marks.at(row)),
                                                         loadedBeforeNonJoiners.at(key).at(row));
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
            if (const QStringList *cells = loadedColumn(column))
                return currentFilter().check(cells->at(sourceRow), loadedWellFormed,
                                             SearchExpression::TextMarks(loadedMarks.at(column).at(sourceRow)),
                                             loadedBeforeNonJoiners.at(column).at(sourceRow));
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
