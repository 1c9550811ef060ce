#include "search/ReadingPane.h"

#include "resources/InterfaceSize.h"
#include "search/ShownText.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The compiled-in file a URL names, or an empty string when it names
// anything else (a path, a device, a network address, inline data).
QString resourceFile(const QUrl &name)
{
    if (name.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + name.path();
    if (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':')))
        return name.path();
    return QString();
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

// Elements that hold nothing, and those a following sibling closes: neither
// nests what comes after it.
bool nestsNothing(const QString &name)
{
    static const QStringList names{
        QStringLiteral("br"),   QStringLiteral("img"),   QStringLiteral("hr"),   QStringLiteral("meta"),
        QStringLiteral("link"), QStringLiteral("input"), QStringLiteral("area"), QStringLiteral("base"),
        QStringLiteral("col"),  QStringLiteral("param"), QStringLiteral("wbr"),  QStringLiteral("source"),
        QStringLiteral("p"),    QStringLiteral("li"),    QStringLiteral("dt"),   QStringLiteral("dd"),
        QStringLiteral("tr"),   QStringLiteral("td"),    QStringLiteral("th"),   QStringLiteral("option")};
    return names.contains(name);
}

bool endsLine(const QString &name)
{
    static const QStringList names{
        QStringLiteral("br"),  QStringLiteral("p"),     QStringLiteral("div"), QStringLiteral("li"),
        QStringLiteral("tr"),  QStringLiteral("h1"),    QStringLiteral("h2"),  QStringLiteral("h3"),
        QStringLiteral("h4"),  QStringLiteral("h5"),    QStringLiteral("h6"),  QStringLiteral("blockquote"),
        QStringLiteral("pre"), QStringLiteral("table"), QStringLiteral("ul"),  QStringLiteral("ol"),
        QStringLiteral("hr"),  QStringLiteral("dt"),    QStringLiteral("dd")};
    return names.contains(name);
}

// One tag of markup: where it ends, its lower-case name, and its kind.
struct Tag
{
    qsizetype end = -1; // one past '>'; -1 when the tag never closes
    QString name;
    bool closing = false;
    bool selfClosing = false;
    bool declaration = false; // comment, doctype, processing instruction
};

Tag tagAt(const QString &text, qsizetype open)
{
    Tag tag;
    const qsizetype size = text.size();
    qsizetype at = open + 1;
    if (at < size && (text.at(at) == QLatin1Char('!') || text.at(at) == QLatin1Char('?'))) {
        tag.declaration = true;
        if (text.mid(at, 3) == QLatin1String("!--")) {
            const qsizetype close = text.indexOf(QLatin1String("-->"), at + 3);
            tag.end = close < 0 ? -1 : close + 3;
        } else {
            const qsizetype close = text.indexOf(QLatin1Char('>'), at);
            tag.end = close < 0 ? -1 : close + 1;
        }
        return tag;
    }
    if (at < size && text.at(at) == QLatin1Char('/')) {
        tag.closing = true;
        ++at;
    }
    const qsizetype nameStart = at;
    while (at < size && isNameChar(text.at(at)))
        ++at;
    tag.name = text.mid(nameStart, at - nameStart).toLower();
    const qsizetype close = text.indexOf(QLatin1Char('>'), at);
    tag.end = close < 0 ? -1 : close + 1;
    tag.selfClosing = close > 0 && text.at(close - 1) == QLatin1Char('/');
    return tag;
}

// Why `text`, taken as rich text, is beyond what the pane lays out, or an
// empty string when it is not.
QString beyondBounds(const QString &text)
{
    int depth = 0;
    int elements = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        const Tag tag = tagAt(text, at);
        if (tag.end < 0)
            break;
        if (tag.declaration || tag.name.isEmpty())
            continue;
        at = tag.end - 1;
        if (tag.closing) {
            if (!nestsNothing(tag.name))
                depth = std::max(depth - 1, 0);
            continue;
        }
        if (++elements > ReadingPane::MaxElements)
            return QStringLiteral("more than %1 elements").arg(ReadingPane::MaxElements);
        if (!tag.selfClosing && !nestsNothing(tag.name) && ++depth > ReadingPane::MaxNesting)
            return QStringLiteral("elements nested deeper than %1").arg(ReadingPane::MaxNesting);
    }
    return QString();
}

QString decodedEntity(const QString &entity)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},    {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},     {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},   {QStringLiteral("nbsp"), QString(QChar(0xa0))},
        {QStringLiteral("zwnj"), QString(QChar(0x200c))}};
    if (entity.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = entity.size() > 1 && (entity.at(1) == QLatin1Char('x') || entity.at(1) == QLatin1Char('X'));
        const uint code = entity.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (ok && code > 0 && code <= 0x10ffff && !QChar::isSurrogate(code))
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        return QString();
    }
    return named.value(entity);
}

// The words of markup without its markup: tags dropped (block tags ending a
// line), runs of blanks made one, the usual entities decoded.
QString flattened(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    QString skipUntil; // the end tag of a style or script, whose text is no reading
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text.at(at);
        const Tag tag = c == QLatin1Char('<') ? tagAt(text, at) : Tag();
        // A '<' that opens no tag ("a < b") is a letter of the text.
        if (tag.end >= 0 && (tag.declaration || !tag.name.isEmpty())) {
            at = tag.end - 1;
            if (!skipUntil.isEmpty()) {
                if (tag.closing && tag.name == skipUntil)
                    skipUntil.clear();
                continue;
            }
            if (!tag.closing && (tag.name == QLatin1String("style") || tag.name == QLatin1String("script")))
                skipUntil = tag.name;
            else if (endsLine(tag.name) && !out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) {
                out += QLatin1Char('\n');
                blank = false;
            }
            continue;
        }
        if (!skipUntil.isEmpty())
            continue;
        if (c.isSpace()) {
            blank = !out.isEmpty() && !out.endsWith(QLatin1Char('\n'));
            continue;
        }
        if (blank) {
            out += QLatin1Char(' ');
            blank = false;
        }
        if (c == QLatin1Char('&')) {
            const qsizetype semicolon = text.indexOf(QLatin1Char(';'), at + 1);
            if (semicolon > at && semicolon - at <= 10) {
                const QString decoded = decodedEntity(text.mid(at + 1, semicolon - at - 1));
                if (!decoded.isEmpty()) {
                    out += decoded;
                    at = semicolon;
                    continue;
                }
            }
        }
        out += c;
    }
    return out.trimmed();
}

} // namespace

ReadingPane::ReadingPane(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ReadingPane::openLink);
    // The pane's zoom sizes its text, not the interface size.
    InterfaceSize::keepOwnSize(this);

    // Paragraphs read right to left, also when they start with a Latin word
    // or a digit: plain text takes the default; rich text comes with its
    // own direction (a whole HTML document is left to right unless it says
    // otherwise), which is turned as soon as the text is set.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    document()->setDefaultTextOption(option);
    connect(document(), &QTextDocument::contentsChange, this, &ReadingPane::turnRightToLeft);
}

QVariant ReadingPane::loadResource(int type, const QUrl &name)
{
    // A value in every case: given none, or a picture that does not decode,
    // the document and its picture handler open the named file themselves.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    const QVariant nothing = type == QTextDocument::ImageResource ? QVariant(blank) : QVariant(QString());
    const QString fileName = resourceFile(name);
    if (fileName.isEmpty())
        return nothing;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nothing;
    const QByteArray data = file.readAll();
    if (type == QTextDocument::ImageResource) {
        const QImage image = QImage::fromData(data);
        return image.isNull() ? nothing : QVariant(image);
    }
    return QString::fromUtf8(data);
}

void ReadingPane::setText(const QString &text)
{
    emit textAboutToChange();
    if (Qt::mightBeRichText(text)) {
        QString beyond = beyondBounds(text);
        if (beyond.isEmpty() && !ShownText::withinBounds(text, true))
            beyond = QStringLiteral("a text or a run of text too long to lay out");
        if (!beyond.isEmpty()) {
            qDebug() << "rich text with" << beyond << "shown as plain text";
            showPlain(flattened(text));
            return;
        }
        QTextBrowser::setText(text);
        return;
    }
    showPlain(text);
}

void ReadingPane::showPlain(const QString &text)
{
    if (ShownText::withinBounds(text, false)) {
        setPlainText(text);
        return;
    }
    const ShownText::Shown shown = ShownText::bounded(text);
    qDebug() << "a text of" << text.size() << "characters shown" << (shown.cut ? "cut" : "whole")
             << (shown.broken ? "with its long paragraphs broken" : "");
    setPlainText(shown.text);
}

void ReadingPane::showTexts(const QStringList &texts)
{
    emit textAboutToChange();
    if (texts.size() <= 1) {
        setText(texts.value(0));
        return;
    }
    const bool rich = std::any_of(texts.cbegin(), texts.cend(),
                                  [](const QString &text) { return Qt::mightBeRichText(text); });
    if (!rich) {
        showPlain(texts.join(QLatin1String("\n\n")));
        return;
    }
    // Mixed kinds: each plain text keeps its line breaks, each rich text its
    // markup, one block after the other.
    QString html;
    for (const QString &text : texts)
        html += QLatin1String("<div>") + (Qt::mightBeRichText(text) ? text : Qt::convertFromPlainText(text))
            + QLatin1String("</div><p></p>");
    // Through setText, so that the bounds on rich text hold here too.
    setText(html);
}

int ReadingPane::pixelSize() const
{
    return font().pixelSize();
}

void ReadingPane::zoomBy(int steps)
{
    setPixelSize(pixelSize() + steps * ZoomStep);
}

void ReadingPane::resetZoom()
{
    setPixelSize(DefaultPixelSize);
}

void ReadingPane::setPixelSize(int size)
{
    QFont larger = font();
    larger.setPixelSize(std::clamp(size, MinimumPixelSize, MaximumPixelSize));
    setFont(larger);
}

void ReadingPane::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        wheelRemainder = 0;
        QTextBrowser::wheelEvent(event);
        return;
    }
    constexpr int notch = QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder += event->angleDelta().y();
    const int steps = wheelRemainder / notch;
    wheelRemainder -= steps * notch;
    if (steps)
        zoomBy(steps);
    event->accept();
}

void ReadingPane::turnRightToLeft(int position, int, int added)
{
    if (turning)
        return;
    const QScopedValueRollback<bool> guard(turning, true);
    QTextCursor cursor(document());
    bool editing = false;
    QTextBlockFormat rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    const int end = position + added;
    for (QTextBlock block = document()->findBlock(position); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.blockFormat().layoutDirection() != Qt::LeftToRight)
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(rightToLeft);
    }
    if (editing)
        cursor.endEditBlock();
}

void ReadingPane::openLink(const QUrl &link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(link);
}
