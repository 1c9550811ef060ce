#pragma once

#include "search/SearchTexts.h"

#include <QString>

#include <memory>
#include <vector>

// One step from the hits a list shows to the hits that follow an edit of the
// library, at positions of the list as it stands before the step.
struct HitStep
{
    enum class Kind {
        Remove, // the hits first..last go
        Move, // the hit at `first` goes to `to`, its place once it is out
        Insert, // `rows` come in at `first`
        Update // the hits first..last show their edited texts
    };
    Kind kind = Kind::Update;
    int first = 0;
    int last = 0;
    int to = 0;
    std::vector<int> rows;
};

// How the hits of one list become the hits that follow an edit: the rows of
// the hits shown, renumbered as the edited texts number them, then the steps
// in turn. When `reset`, the list shows the new hits whole instead.
struct HitChanges
{
    std::shared_ptr<const std::vector<int>> start;
    std::vector<HitStep> steps;
    bool reset = false;
};

// The hits of one search as rows of the loaded texts (title, text, id),
// served from the shared rows by row number: nothing is built per hit, and
// copying the hits copies neither a text nor the list of rows. They keep the
// texts as they were when found: a later change of the library changes only
// the copy the search goes on with.
class SearchHits
{
public:
    SearchHits() = default;
    // `order` index `rows`, in the order shown.
    SearchHits(SearchTexts::Rows rows, std::vector<int> order);
    // The same over an order shared with other hits.
    SearchHits(SearchTexts::Rows rows, std::shared_ptr<const std::vector<int>> order);

    int count() const { return order ? int(order->size()) : 0; }
    int columnCount() const { return order ? int(SearchTexts::ColumnCount) : 0; }
    // The cell of hit `hit` (0 <= hit < count()) in `column`; empty for a
    // hit of no row (-1), one on its way out of a list.
    const QString &cell(int hit, int column) const;
    // The row of each hit, in the order shown.
    const std::vector<int> &rowNumbers() const;
    const SearchTexts::Rows &texts() const { return rows; }
    const std::shared_ptr<const std::vector<int>> &sharedRows() const { return order; }

private:
    SearchTexts::Rows rows;
    std::shared_ptr<const std::vector<int>> order;
};
