#include "resources/ReadingLook.h"

#include "resources/TextColours.h"
#include "resources/Theme.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

TextColours::Ground paneGround(ThemeId theme)
{
    TextColours::Ground ground;
    ground.backgrounds = {ThemeColours::colour(theme, ThemeColour::PaneEdge),
                          ThemeColours::colour(theme, ThemeColour::PaneMiddle)};
    ground.text = ThemeColours::colour(theme, ThemeColour::PaneText);
    ground.dark = ThemeColours::isDark(theme);
    return ground;
}

} // namespace

ReadingLook::ReadingLook(QTextEdit *pane)
    : QObject(pane)
    , pane(pane)
{
    setObjectName(QStringLiteral("readingLook"));
    connect(pane->document(), &QTextDocument::contentsChange, this, &ReadingLook::textChanged);
    connect(Theme::instance(), &Theme::changed, this, &ReadingLook::themeChanged);
    setStyle(ReadingStyle());
}

ReadingLook *ReadingLook::of(const QTextEdit *pane)
{
    return pane ? pane->findChild<ReadingLook *>(QStringLiteral("readingLook"), Qt::FindDirectChildrenOnly) : nullptr;
}

void ReadingLook::setStyle(const ReadingStyle &style)
{
    current = style.bounded();
    QFont face = pane->font();
    face.setFamily(current.face());
    pane->setFont(face);
    QTextDocument *document = pane->document();
    QTextOption option = document->defaultTextOption();
    // Paragraphs that give no alignment of their own take this one.
    option.setAlignment(current.justified ? Qt::AlignJustify : Qt::AlignRight | Qt::AlignAbsolute);
    document->setDefaultTextOption(option);
    fitParagraphs(0, -1);
}

void ReadingLook::textChanged(int position, int, int added)
{
    if (fitting)
        return;
    fitParagraphs(position, position + added);
}

void ReadingLook::themeChanged(ThemeId)
{
    fitParagraphs(0, -1);
}

void ReadingLook::fitParagraphs(int from, int to)
{
    const QScopedValueRollback<bool> guard(fitting, true);
    QTextDocument *document = pane->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    const int end = to < 0 ? document->characterCount() : to;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= end;
         block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool single = format.lineHeightType() == QTextBlockFormat::SingleHeight;
        if (single ? current.lineSpacing == ReadingStyle::MinLineSpacing
                   : format.lineHeightType() == QTextBlockFormat::ProportionalHeight
                    && int(format.lineHeight()) == current.lineSpacing)
            continue;
        QTextBlockFormat spacing;
        spacing.setLineHeight(current.lineSpacing, QTextBlockFormat::ProportionalHeight);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(spacing);
    }
    TextColours::fit(document, paneGround(Theme::instance()->current()), from, to);
    cursor.endEditBlock();
}
