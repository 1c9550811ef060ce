#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

struct HighlightRule
{
    QRegularExpression pattern;
    QTextCharFormat format;
};

// Marks every match of the searched terms in every paragraph of a document.
// The terms are folded search patterns, matched case-sensitively; "^" and
// "$" in them anchor at the start and end of a paragraph.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // Attaches to `document`, which then owns the highlighter.
    Highlighter(const QStringList &terms, QTextDocument *document);

    // The document position of the first marked character, or -1.
    int firstMatch() const;
    // Every marked run of the document as (position, length), in order:
    // what other marks over the text must leave visible.
    QList<QPair<int, int>> matches() const;

protected:
    void highlightBlock(const QString &text) override;

private:
    // The search mark of the theme in use.
    void takeThemeColours();

    QVector<HighlightRule> rules;
    QTextCharFormat matchFormat;
};
