#include "store/NotesExchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace {

const QString Context = QStringLiteral("http://www.w3.org/ns/anno.jsonld");
const QString SourcePrefix = QStringLiteral("urn:sorvand:text:");
const QString Title = QStringLiteral(u"یادداشت‌ها، برجسته‌ها و نشانک‌های سروند");
const QString NotesHeading = QStringLiteral(u"یادداشت‌ها و برجسته‌ها");
const QString BookmarksHeading = QStringLiteral(u"نشانک‌ها");

// The colours by the names the export uses, in the order of StudyNote::Colour.
const QStringList ColourNames{QString(), QStringLiteral("yellow"), QStringLiteral("green"), QStringLiteral("blue"),
                              QStringLiteral("pink")};
const QStringList ColourWords{QString(), QStringLiteral(u"زرد"), QStringLiteral(u"سبز"), QStringLiteral(u"آبی"),
                              QStringLiteral(u"صورتی")};
// The light marks, for a page read on paper or in a browser.
const QStringList ColourValues{QString(), QStringLiteral("#fff2a8"), QStringLiteral("#c8f0c0"),
                               QStringLiteral("#cfe3ff"), QStringLiteral("#ffd3e6")};

QString when(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    return QLocale(QLocale::Persian, QLocale::Iran).toString(time.toLocalTime(), QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString kindOf(const StudyNote &note, bool bookmark)
{
    if (bookmark)
        return QStringLiteral(u"نشانک");
    if (note.colour == StudyNote::Colour::None)
        return QStringLiteral(u"یادداشت");
    return QStringLiteral(u"برجسته %1").arg(ColourWords.at(int(note.colour)));
}

QString referenceOf(const StudyNote &note)
{
    return note.reference.isEmpty() ? QStringLiteral(u"(مطلب %1)").arg(note.textId) : note.reference;
}

// Markdown takes these characters as markup anywhere in a line.
QString markdownEscaped(const QString &text)
{
    static const QString special = QStringLiteral("\\`*_{}[]<>#|~!+-");
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Each line of `text` after `mark` ("> " for a quote); blank lines kept.
QString lines(const QString &text, const QString &mark)
{
    QStringList out;
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (const QString &part : parts)
        out.append(mark + markdownEscaped(part.trimmed()));
    return out.join(QLatin1Char('\n'));
}

QString markdownItem(const StudyNote &note, bool bookmark)
{
    QString out = QLatin1String("### ") + markdownEscaped(referenceOf(note)) + QLatin1String("\n\n");
    if (!note.anchor.quote.isEmpty())
        out += lines(note.anchor.quote, QStringLiteral("> ")) + QLatin1String("\n\n");
    if (!note.note.isEmpty())
        out += lines(note.note, QString()) + QLatin1String("\n\n");
    out += QLatin1Char('_') + kindOf(note, bookmark);
    const QString date = when(note.modified.isValid() ? note.modified : note.created);
    if (!date.isEmpty())
        out += QStringLiteral(u"، ") + date;
    return out + QLatin1String("_\n\n");
}

QByteArray markdown(const NotesExchange::Collection &collection, const QDateTime &made)
{
    QString out = QLatin1String("# ") + Title + QLatin1String("\n\n") + when(made) + QLatin1String("\n\n");
    if (!collection.notes.isEmpty()) {
        out += QLatin1String("## ") + NotesHeading + QLatin1String("\n\n");
        for (const StudyNote &note : collection.notes)
            out += markdownItem(note, false);
    }
    if (!collection.bookmarks.isEmpty()) {
        out += QLatin1String("## ") + BookmarksHeading + QLatin1String("\n\n");
        for (const StudyNote &mark : collection.bookmarks)
            out += markdownItem(mark, true);
    }
    return out.toUtf8();
}

QString htmlText(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QString htmlItem(const StudyNote &note, bool bookmark)
{
    QString out = QLatin1String("<article>\n<h3>") + htmlText(referenceOf(note)) + QLatin1String("</h3>\n");
    if (!note.anchor.quote.isEmpty()) {
        const QString colour = bookmark ? QString() : ColourNames.at(int(note.colour));
        out += QLatin1String("<blockquote>")
            + (colour.isEmpty() ? htmlText(note.anchor.quote)
                                : QLatin1String("<mark class=\"") + colour + QLatin1String("\">")
                       + htmlText(note.anchor.quote) + QLatin1String("</mark>"))
            + QLatin1String("</blockquote>\n");
    }
    if (!note.note.isEmpty())
        out += QLatin1String("<p class=\"note\">") + htmlText(note.note) + QLatin1String("</p>\n");
    QString meta = kindOf(note, bookmark);
    const QString date = when(note.modified.isValid() ? note.modified : note.created);
    if (!date.isEmpty())
        meta += QStringLiteral(u"، ") + date;
    return out + QLatin1String("<p class=\"meta\">") + htmlText(meta) + QLatin1String("</p>\n</article>\n");
}

QByteArray html(const NotesExchange::Collection &collection, const QDateTime &made)
{
    QString style = QStringLiteral("body{font-family:'Noto Naskh Arabic','Vazirmatn',serif;max-width:46em;margin:2em "
                                   "auto;line-height:1.8}blockquote{margin:.5em 0;padding:.2em 1em;border-right:4px "
                                   "solid #999}.meta{color:#555;font-size:.9em}mark{color:#000}");
    for (int k = 1; k < ColourNames.size(); ++k)
        style += QLatin1String("mark.") + ColourNames.at(k) + QLatin1String("{background:") + ColourValues.at(k)
            + QLatin1Char('}');
    QString out = QLatin1String("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\">\n<head>\n<meta charset=\"utf-8\">\n"
                                "<title>")
        + htmlText(Title) + QLatin1String("</title>\n<style>") + style
        + QLatin1String("</style>\n</head>\n<body>\n<h1>") + htmlText(Title) + QLatin1String("</h1>\n<p>")
        + htmlText(when(made)) + QLatin1String("</p>\n");
    if (!collection.notes.isEmpty()) {
        out += QLatin1String("<h2>") + htmlText(NotesHeading) + QLatin1String("</h2>\n");
        for (const StudyNote &note : collection.notes)
            out += htmlItem(note, false);
    }
    if (!collection.bookmarks.isEmpty()) {
        out += QLatin1String("<h2>") + htmlText(BookmarksHeading) + QLatin1String("</h2>\n");
        for (const StudyNote &mark : collection.bookmarks)
            out += htmlItem(mark, true);
    }
    return (out + QLatin1String("</body>\n</html>\n")).toUtf8();
}

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject annotation(const StudyNote &note, bool bookmark)
{
    QJsonObject item;
    item.insert(QStringLiteral("id"), note.uid.isEmpty() ? StudyNote::newUid() : note.uid);
    item.insert(QStringLiteral("type"), QStringLiteral("Annotation"));
    QString motivation = QStringLiteral("highlighting");
    if (bookmark)
        motivation = QStringLiteral("bookmarking");
    else if (!note.note.isEmpty() || note.colour == StudyNote::Colour::None)
        motivation = QStringLiteral("commenting");
    item.insert(QStringLiteral("motivation"), motivation);
    if (note.created.isValid())
        item.insert(QStringLiteral("created"), timeText(note.created));
    if (note.modified.isValid())
        item.insert(QStringLiteral("modified"), timeText(note.modified));
    if (!note.note.isEmpty()) {
        QJsonObject body;
        body.insert(QStringLiteral("type"), QStringLiteral("TextualBody"));
        body.insert(QStringLiteral("value"), note.note);
        body.insert(QStringLiteral("format"), QStringLiteral("text/plain"));
        body.insert(QStringLiteral("language"), QStringLiteral("fa"));
        body.insert(QStringLiteral("purpose"), QStringLiteral("commenting"));
        item.insert(QStringLiteral("body"), body);
    }
    QJsonObject source;
    source.insert(QStringLiteral("id"), NotesExchange::sourceOf(note.textId));
    source.insert(QStringLiteral("type"), QStringLiteral("Text"));
    source.insert(QStringLiteral("language"), QStringLiteral("fa"));
    source.insert(QStringLiteral("textDirection"), QStringLiteral("rtl"));
    source.insert(QStringLiteral("label"), referenceOf(note));
    QJsonObject quote;
    quote.insert(QStringLiteral("type"), QStringLiteral("TextQuoteSelector"));
    quote.insert(QStringLiteral("exact"), note.anchor.quote);
    quote.insert(QStringLiteral("prefix"), note.anchor.before);
    quote.insert(QStringLiteral("suffix"), note.anchor.after);
    QJsonObject position;
    position.insert(QStringLiteral("type"), QStringLiteral("TextPositionSelector"));
    position.insert(QStringLiteral("start"), std::max(note.anchor.start, 0));
    position.insert(QStringLiteral("end"), std::max(note.anchor.end, std::max(note.anchor.start, 0)));
    QJsonObject target;
    target.insert(QStringLiteral("type"), QStringLiteral("SpecificResource"));
    target.insert(QStringLiteral("source"), source);
    if (!bookmark && note.colour != StudyNote::Colour::None)
        target.insert(QStringLiteral("styleClass"), ColourNames.at(int(note.colour)));
    target.insert(QStringLiteral("selector"), QJsonArray{quote, position});
    item.insert(QStringLiteral("target"), target);
    return item;
}

QByteArray json(const NotesExchange::Collection &collection, const QDateTime &made)
{
    QJsonArray items;
    for (const StudyNote &note : collection.notes)
        items.append(annotation(note, false));
    for (const StudyNote &mark : collection.bookmarks)
        items.append(annotation(mark, true));
    QJsonObject page;
    page.insert(QStringLiteral("type"), QStringLiteral("AnnotationPage"));
    page.insert(QStringLiteral("startIndex"), 0);
    page.insert(QStringLiteral("items"), items);
    QJsonObject generator;
    generator.insert(QStringLiteral("type"), QStringLiteral("Software"));
    generator.insert(QStringLiteral("name"), QStringLiteral("Sorvand"));
    QJsonObject top;
    top.insert(QStringLiteral("@context"), Context);
    top.insert(QStringLiteral("type"), QStringLiteral("AnnotationCollection"));
    top.insert(QStringLiteral("label"), Title);
    top.insert(QStringLiteral("total"), items.size());
    top.insert(QStringLiteral("generator"), generator);
    top.insert(QStringLiteral("generated"), timeText(made));
    top.insert(QStringLiteral("first"), page);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// A string member no longer than `most`, or nothing.
std::optional<QString> stringOf(const QJsonObject &object, const QString &key, int most)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString() || value.toString().size() > most)
        return std::nullopt;
    return value.toString();
}

// The objects of a member that may be one object or an array of them.
QList<QJsonObject> objectsOf(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    if (value.isObject())
        objects.append(value.toObject());
    else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            if (element.isObject())
                objects.append(element.toObject());
        }
    }
    return objects;
}

bool plausibleId(const QString &id)
{
    return !id.isEmpty() && id.size() <= StudyNote::MaxIdLength
        && std::none_of(id.cbegin(), id.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QDateTime timeFrom(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> text = stringOf(object, key, 64);
    if (!text || text->isEmpty())
        return QDateTime();
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

// One annotation of ours as a note; nothing when it is not one or breaks a bound.
std::optional<StudyNote> noteFrom(const QJsonObject &item, bool *bookmark)
{
    StudyNote note;
    const std::optional<QString> uid = stringOf(item, QStringLiteral("id"), 200);
    if (!uid || item.value(QStringLiteral("type")).toString() != QLatin1String("Annotation"))
        return std::nullopt;
    note.uid = *uid;
    const QString motivation = item.value(QStringLiteral("motivation")).toString();
    *bookmark = motivation == QLatin1String("bookmarking");
    note.created = timeFrom(item, QStringLiteral("created"));
    note.modified = timeFrom(item, QStringLiteral("modified"));
    for (const QJsonObject &body : objectsOf(item.value(QStringLiteral("body")))) {
        const QString purpose = body.value(QStringLiteral("purpose")).toString();
        if (body.value(QStringLiteral("type")).toString() != QLatin1String("TextualBody")
            || (!purpose.isEmpty() && purpose != QLatin1String("commenting")))
            continue;
        const std::optional<QString> value = stringOf(body, QStringLiteral("value"), StudyNote::MaxNote);
        if (!value)
            return std::nullopt;
        note.note = *value;
        break;
    }
    const QList<QJsonObject> targets = objectsOf(item.value(QStringLiteral("target")));
    if (targets.size() != 1)
        return std::nullopt;
    const QJsonObject target = targets.first();
    const QJsonValue sourceValue = target.value(QStringLiteral("source"));
    const QJsonObject source = sourceValue.toObject();
    const QString address = sourceValue.isString() ? sourceValue.toString()
                                                   : source.value(QStringLiteral("id")).toString();
    if (!address.startsWith(SourcePrefix) || address.size() > 4 * StudyNote::MaxIdLength + SourcePrefix.size())
        return std::nullopt;
    note.textId = QUrl::fromPercentEncoding(address.mid(SourcePrefix.size()).toUtf8());
    if (!plausibleId(note.textId))
        return std::nullopt;
    const std::optional<QString> reference = stringOf(source, QStringLiteral("label"), StudyNote::MaxReference);
    if (!reference)
        return std::nullopt;
    note.reference = *reference;
    const QString style = target.value(QStringLiteral("styleClass")).toString();
    const int colour = style.isEmpty() ? 0 : int(ColourNames.indexOf(style));
    note.colour = colour > 0 ? StudyNote::Colour(colour) : StudyNote::Colour::None;
    if (motivation == QLatin1String("highlighting") && note.colour == StudyNote::Colour::None)
        note.colour = StudyNote::Colour::Yellow;
    bool quoted = false;
    for (const QJsonObject &selector : objectsOf(target.value(QStringLiteral("selector")))) {
        const QString type = selector.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("TextQuoteSelector")) {
            const std::optional<QString> exact = stringOf(selector, QStringLiteral("exact"), TextAnchor::MaxQuote);
            const std::optional<QString> prefix = stringOf(selector, QStringLiteral("prefix"),
                                                           4 * TextAnchor::ContextLength);
            const std::optional<QString> suffix = stringOf(selector, QStringLiteral("suffix"),
                                                           4 * TextAnchor::ContextLength);
            if (!exact || !prefix || !suffix || exact->isEmpty())
                return std::nullopt;
            note.anchor.quote = *exact;
            note.anchor.before = prefix->right(TextAnchor::ContextLength);
            note.anchor.after = suffix->left(TextAnchor::ContextLength);
            quoted = true;
        } else if (type == QLatin1String("TextPositionSelector")) {
            const QJsonValue start = selector.value(QStringLiteral("start"));
            const QJsonValue end = selector.value(QStringLiteral("end"));
            if (!start.isDouble() || !end.isDouble())
                return std::nullopt;
            const double from = start.toDouble();
            const double to = end.toDouble();
            if (!(from >= 0 && from <= (1 << 30) && to >= from && to <= (1 << 30)))
                return std::nullopt;
            note.anchor.start = int(from);
            note.anchor.end = int(to);
        }
    }
    if (!quoted)
        return std::nullopt;
    if (note.anchor.start < 0) {
        note.anchor.start = 0;
        note.anchor.end = int(note.anchor.quote.size());
    }
    if (*bookmark) {
        note.colour = StudyNote::Colour::None;
        note.note.clear();
    }
    return note;
}

} // namespace

namespace NotesExchange {

QString sourceOf(const QString &textId)
{
    return SourcePrefix + QString::fromLatin1(QUrl::toPercentEncoding(textId));
}

Format formatOf(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".md")))
        return Format::Markdown;
    if (name.endsWith(QLatin1String(".html")) || name.endsWith(QLatin1String(".htm")))
        return Format::Html;
    if (name.endsWith(QLatin1String(".json")))
        return Format::Json;
    return Format::Unknown;
}

QByteArray write(const Collection &collection, Format format, const QDateTime &made)
{
    switch (format) {
    case Format::Markdown: return markdown(collection, made);
    case Format::Html: return html(collection, made);
    case Format::Json: return json(collection, made);
    case Format::Unknown: break;
    }
    return QByteArray();
}

Read readJson(const QByteArray &bytes)
{
    Read read;
    if (bytes.size() > MaxFileBytes) {
        read.error = QStringLiteral(
            u"پرونده بزرگ‌تر از آن است که پرونده‌ای از یادداشت‌ها باشد");
        return read;
    }
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &problem);
    if (document.isNull()) {
        read.error = QStringLiteral(u"پرونده JSON درستی نیست (%1)").arg(problem.errorString());
        return read;
    }
    // A collection of ours, a page, a bare list or one annotation.
    QJsonArray items;
    if (document.isArray()) {
        items = document.array();
    } else {
        const QJsonObject top = document.object();
        const QString type = top.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("AnnotationCollection"))
            items = top.value(QStringLiteral("first")).toObject().value(QStringLiteral("items")).toArray();
        else if (type == QLatin1String("AnnotationPage"))
            items = top.value(QStringLiteral("items")).toArray();
        else if (type == QLatin1String("Annotation"))
            items.append(top);
        else {
            read.error = QStringLiteral(u"در پرونده یادداشتی به شکل Web Annotation نیست");
            return read;
        }
    }
    for (qsizetype k = 0; k < items.size(); ++k) {
        bool bookmark = false;
        const std::optional<StudyNote> note = k < MaxItems && items.at(k).isObject()
            ? noteFrom(items.at(k).toObject(), &bookmark)
            : std::nullopt;
        if (!note) {
            ++read.skipped;
            continue;
        }
        (bookmark ? read.collection.bookmarks : read.collection.notes).append(*note);
    }
    return read;
}

} // namespace NotesExchange
