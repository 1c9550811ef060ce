#include "search/FindBar.h"

#include "resources/Theme.h"
#include "search/DBSearch.h"
#include "search/SearchExpression.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionMatchIterator>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

// Marks every match of the find bar's expressions in each paragraph, and
// the current match in a colour of its own.
class FindMarks : public QSyntaxHighlighter
{
public:
    FindMarks(const QList<QRegularExpression> &expressions, QTextDocument *document)
        : QSyntaxHighlighter(document)
        , expressions(expressions)
    {
        takeThemeColours();
        connect(Theme::instance(), &Theme::changed, this, [this] {
            takeThemeColours();
            rehighlight();
        });
    }

    // The current match, in document positions; a negative position for none.
    void setCurrent(int position, int length)
    {
        const QTextBlock before = document()->findBlock(currentPosition);
        currentPosition = position;
        currentLength = length;
        if (before.isValid())
            rehighlightBlock(before);
        const QTextBlock now = document()->findBlock(position);
        if (now.isValid() && now != before)
            rehighlightBlock(now);
    }

protected:
    // The search's mark for every match, the selection's colours for the
    // current one, in the theme shown.
    void takeThemeColours()
    {
        every.setBackground(Theme::colour(ThemeColour::SearchMark));
        every.setForeground(Theme::colour(ThemeColour::SearchMarkText));
        chosen.setBackground(Theme::colour(ThemeColour::Selection));
        chosen.setForeground(Theme::colour(ThemeColour::SelectionText));
    }

    void highlightBlock(const QString &text) override
    {
        for (const QRegularExpression &expression : std::as_const(expressions)) {
            QRegularExpressionMatchIterator found = expression.globalMatch(text);
            while (found.hasNext()) {
                const QRegularExpressionMatch match = found.next();
                if (match.capturedLength() > 0)
                    setFormat(int(match.capturedStart()), int(match.capturedLength()), every);
            }
        }
        const int start = currentPosition - currentBlock().position();
        if (currentPosition >= 0 && start >= 0 && start < text.size())
            setFormat(start, currentLength, chosen);
    }

private:
    QList<QRegularExpression> expressions;
    QTextCharFormat every;
    QTextCharFormat chosen;
    int currentPosition = -1;
    int currentLength = 0;
};

namespace {

QToolButton *button(QWidget *parent, const QString &name, const QString &text, const QString &tip)
{
    auto *made = new QToolButton(parent);
    made->setObjectName(name);
    made->setText(text);
    made->setToolTip(tip);
    made->setAccessibleName(tip);
    made->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return made;
}

} // namespace

FindBar::FindBar(QTextEdit *pane, QWidget *parent)
    : QWidget(parent)
    , pane(pane)
{
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(QStringLiteral(u"یافتن در متن"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral(u"یافتن در متن:"), this);
    box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("findLineEdit"));
    box->setAccessibleName(QStringLiteral(u"واژه‌هایی که در متن یافته شوند"));
    box->setAccessibleDescription(
        QStringLiteral(u"Enter بعدی، Shift+Enter قبلی، Escape بستن؛ برای چند واژه میان آنها / بگذارید"));
    label->setBuddy(box);
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("findCountLabel"));
    count->setMinimumWidth(count->fontMetrics().horizontalAdvance(QStringLiteral(u"۸۸۸ از ۸۸۸۸")));
    previousButton = button(this, QStringLiteral("findPreviousButton"), QStringLiteral(u"قبلی"),
                            QStringLiteral(u"یافته قبلی (Shift+F3)"));
    nextButton = button(this, QStringLiteral("findNextButton"), QStringLiteral(u"بعدی"),
                        QStringLiteral(u"یافته بعدی (F3)"));
    closeButton = button(this, QStringLiteral("findCloseButton"), QStringLiteral(u"بستن"),
                         QStringLiteral(u"بستن نوار یافتن (Escape)"));
    layout->addWidget(label);
    layout->addWidget(box, 1);
    layout->addWidget(count);
    layout->addWidget(previousButton);
    layout->addWidget(nextButton);
    layout->addWidget(closeButton);

    connect(box, &QLineEdit::textChanged, this, &FindBar::find);
    connect(nextButton, &QToolButton::clicked, this, &FindBar::next);
    connect(previousButton, &QToolButton::clicked, this, &FindBar::previous);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    box->installEventFilter(this);
    hide();
}

FindBar::~FindBar()
{
    delete marks;
}

QString FindBar::persianNumber(int n)
{
    QLocale persian(QLocale::Persian, QLocale::Iran);
    persian.setNumberOptions(QLocale::OmitGroupSeparator);
    return persian.toString(n);
}

QString FindBar::countText() const
{
    if (box->text().trimmed().isEmpty())
        return {};
    if (matches.isEmpty())
        return QStringLiteral(u"یافت نشد");
    return persianNumber(current + 1) + QStringLiteral(u" از ") + persianNumber(int(matches.size()));
}

QList<QPair<int, int>> FindBar::markedRuns() const
{
    QList<QPair<int, int>> runs;
    runs.reserve(matches.size());
    for (const Match &match : matches)
        runs.append({match.position, match.length});
    return runs;
}

void FindBar::open()
{
    show();
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
    find();
}

void FindBar::close()
{
    delete marks;
    matches.clear();
    current = -1;
    hide();
    pane->setFocus(Qt::OtherFocusReason);
    emit marksChanged();
}

void FindBar::textReplaced()
{
    // The old matches point into the old text.
    matches.clear();
    current = -1;
    if (isOpen())
        find();
}

void FindBar::find()
{
    const int near = current >= 0 && current < matches.size() ? matches.at(current).position : 0;
    expressions.clear();
    for (const QString &term : DBSearch::makePattern(box->text()).terms) {
        const QRegularExpression expression = SearchExpression::compile(term, SearchExpression::Use::Filter);
        if (expression.isValid())
            expressions.append(expression);
    }
    matches.clear();
    QTextDocument *document = pane->document();
    for (QTextBlock block = document->begin(); block.isValid() && !expressions.isEmpty(); block = block.next()) {
        const QString text = block.text();
        QList<Match> inBlock;
        for (const QRegularExpression &expression : std::as_const(expressions)) {
            QRegularExpressionMatchIterator found = expression.globalMatch(text);
            while (found.hasNext()) {
                const QRegularExpressionMatch match = found.next();
                if (match.capturedLength() > 0)
                    inBlock.append({block.position() + int(match.capturedStart()), int(match.capturedLength())});
            }
        }
        // Several terms: in the order they stand, one match a place.
        std::sort(inBlock.begin(), inBlock.end(),
                  [](const Match &a, const Match &b) { return a.position < b.position; });
        for (const Match &match : std::as_const(inBlock)) {
            if (matches.isEmpty() || match.position >= matches.last().position + matches.last().length)
                matches.append(match);
        }
    }
    const auto from = std::lower_bound(matches.cbegin(), matches.cend(), near,
                                       [](const Match &m, int at) { return m.position < at; });
    current = matches.isEmpty() ? -1 : int(from == matches.cend() ? 0 : from - matches.cbegin());
    delete marks;
    if (!matches.isEmpty())
        marks = new FindMarks(expressions, document);
    showCurrent();
    emit marksChanged();
}

void FindBar::next()
{
    step(1);
}

void FindBar::previous()
{
    step(-1);
}

void FindBar::step(int by)
{
    if (!isOpen())
        open();
    if (matches.isEmpty())
        return;
    current = int((current + by + matches.size()) % matches.size());
    showCurrent();
}

void FindBar::showCurrent()
{
    count->setText(countText());
    if (current < 0 || current >= matches.size()) {
        if (marks)
            marks->setCurrent(-1, 0);
        return;
    }
    const Match &match = matches.at(current);
    marks->setCurrent(match.position, match.length);
    QTextCursor cursor(pane->document());
    cursor.setPosition(match.position);
    cursor.setPosition(match.position + match.length, QTextCursor::KeepAnchor);
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != box || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    if (!enter && !escape)
        return QWidget::eventFilter(watched, event);
    // The box takes these keys before any shortcut of the window: Escape
    // here closes the bar, whatever else it does elsewhere.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (escape)
        close();
    else if (key->modifiers() & Qt::ShiftModifier)
        previous();
    else
        next();
    return true;
}
