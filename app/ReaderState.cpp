#include "app/ReaderState.h"

#include "app/MainTab.h"
#include "resources/ThemeColours.h"
#include "search/ReadingPane.h"
#include "store/OwnFile.h"

#include <QDebug>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QString TextKey = QStringLiteral("reading/text");
const QString OpeningKey = QStringLiteral("reading/opening");
const QString ScrollKey = QStringLiteral("reading/scroll");
const QString TabKey = QStringLiteral("window/tab");
const QString ReadingZoomKey = QStringLiteral("reading/zoom");
const QString HitZoomKey = QStringLiteral("search/zoom");
const QString OrderKey = QStringLiteral("search/order");
const QString InterfaceKey = QStringLiteral("window/interfaceSize");
const QString GeometryKey = QStringLiteral("window/geometry");
const QString StateKey = QStringLiteral("window/state");
const QString ThemeKey = QStringLiteral("view/theme");
const QString DayThemeKey = QStringLiteral("view/dayTheme");
const QString FaceKey = QStringLiteral("reading/face");
const QString LineSpacingKey = QStringLiteral("reading/lineSpacing");
const QString JustifiedKey = QStringLiteral("reading/justified");
const QString BookmarksArray = QStringLiteral("bookmarks");
const QString IdKey = QStringLiteral("id");
const QString TitleKey = QStringLiteral("title");
const QString CreatedKey = QStringLiteral("created");
const QString PlaceKey = QStringLiteral("reading/place");
const QString SearchesArray = QStringLiteral("searches");
const QString QueryKey = QStringLiteral("query");

// An integer within [low, high], or `fallback` when the value is none.
int boundedInt(const QSettings &settings, const QString &key, int low, int high, int fallback)
{
    bool ok = false;
    // Parsed in 64 bits, so a number too large for int is still clamped: with bounds 0 and 2,
    // "3000000000" gives 2, while "x" gives the fallback.
    const qlonglong value = settings.value(key).toString().toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(std::clamp<qlonglong>(value, low, high));
}

QByteArray boundedBytes(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    // A plain string in the file arrives as a QString and is refused; just a value stored as a
    // byte array passes.
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray bytes = value.toByteArray();
    // Too long a value is dropped whole, not cut.
    return bytes.size() > ReaderState::MaxLayoutBytes ? QByteArray() : bytes;
}

// The words of a place below `group` ("quote", "before", "after", "at"),
// each within the bounds a place has.
TextAnchor boundedPlace(const QSettings &settings, const QString &group)
{
    TextAnchor place;
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    place.quote = settings.value(prefix + QLatin1String("quote")).toString().left(TextAnchor::MaxQuote);
    if (place.quote.isEmpty())
        return {};
    place.before = settings.value(prefix + QLatin1String("before")).toString().right(TextAnchor::ContextLength);
    place.after = settings.value(prefix + QLatin1String("after")).toString().left(TextAnchor::ContextLength);
    place.start = boundedInt(settings, prefix + QLatin1String("at"), 0, 1 << 30, 0);
    place.end = place.start + int(place.quote.size());
    return place;
}

void savePlace(QSettings &settings, const QString &group, const TextAnchor &place)
{
    if (place.isEmpty())
        return;
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    settings.setValue(prefix + QLatin1String("quote"), place.quote);
    settings.setValue(prefix + QLatin1String("before"), place.before);
    settings.setValue(prefix + QLatin1String("after"), place.after);
    settings.setValue(prefix + QLatin1String("at"), place.start);
}

} // namespace

bool ReaderState::plausibleId(const QString &id)
{
    // A length of 64 UTF-16 units still passes, 65 does not.
    if (id.isEmpty() || id.size() > MaxIdLength)
        return false;
    return std::none_of(id.cbegin(), id.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

ReaderState ReaderState::load(const QString &path)
{
    ReaderState state;
    // A FIFO or a device would block or never end, a link leads to a file
    // that is not ours, and a huge file is no state of ours.
    const std::optional<QByteArray> bytes = OwnFile::read(path, MaxFileBytes);
    if (!bytes)
        return state;
    // Parsed from a private copy, so that the toolkit opens no name of the
    // working folder itself.
    const QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("state.ini"));
    if (!scratch.isValid() || !OwnFile::write(copy, *bytes))
        return state;
    QSettings settings(copy, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return state;

    const QString id = settings.value(TextKey).toString();
    if (plausibleId(id))
        state.textId = id;
    const QString opening = settings.value(OpeningKey).toString();
    if (plausibleId(opening))
        state.opening = opening;
    state.place = boundedPlace(settings, PlaceKey);
    state.scroll = boundedInt(settings, ScrollKey, 0, 1 << 30, 0);
    state.tab = boundedInt(settings, TabKey, 0, FixedTabCount - 1, tabIndex(MainTab::Gallery));
    state.readingZoom = boundedInt(settings, ReadingZoomKey, ReadingPane::MinimumPixelSize,
                                   ReadingPane::MaximumPixelSize, ReadingPane::DefaultPixelSize);
    state.hitZoom = boundedInt(settings, HitZoomKey, ReadingPane::MinimumPixelSize, ReadingPane::MaximumPixelSize,
                               ReadingPane::DefaultPixelSize);
    // Only the value the program writes for it chooses the other order.
    state.bestMatchFirst = settings.value(OrderKey).toString() == QLatin1String("1");
    state.interfaceSize = boundedInt(settings, InterfaceKey, MinInterfaceSize, MaxInterfaceSize, MinInterfaceSize);
    state.geometry = boundedBytes(settings, GeometryKey);
    state.windowState = boundedBytes(settings, StateKey);
    ThemeId theme;
    if (ThemeColours::fromKey(settings.value(ThemeKey).toString(), &theme))
        state.theme = ThemeColours::key(theme);
    if (ThemeColours::fromKey(settings.value(DayThemeKey).toString(), &theme) && !ThemeColours::isDark(theme))
        state.dayTheme = ThemeColours::key(theme);
    // The face is checked against the installed ones where it is used.
    state.reading.family = settings.value(FaceKey).toString().left(ReadingStyle::MaxFamilyLength);
    state.reading.lineSpacing = boundedInt(settings, LineSpacingKey, ReadingStyle::MinLineSpacing,
                                           ReadingStyle::MaxLineSpacing, ReadingStyle::MinLineSpacing);
    // Justified only when it says so; anything else is the default.
    state.reading.justified = settings.value(JustifiedKey).toString() == QLatin1String("1");

    const int count = std::min(settings.beginReadArray(BookmarksArray), MaxBookmarks);
    for (int k = 0; k < count; ++k) {
        settings.setArrayIndex(k);
        Bookmark mark;
        mark.id = settings.value(IdKey).toString();
        if (!plausibleId(mark.id))
            continue;
        mark.title = settings.value(TitleKey).toString().left(MaxTitleLength);
        mark.place = boundedPlace(settings, QString());
        mark.scroll = boundedInt(settings, ScrollKey.section(QLatin1Char('/'), 1), 0, 1 << 30, 0);
        const QDateTime created = QDateTime::fromString(settings.value(CreatedKey).toString().left(64), Qt::ISODate);
        mark.created = created.isValid() ? created.toUTC() : QDateTime();
        state.bookmarks.append(mark);
    }
    settings.endArray();
    const int searches = std::min(settings.beginReadArray(SearchesArray), MaxSearches);
    for (int k = 0; k < searches; ++k) {
        settings.setArrayIndex(k);
        const QString query = settings.value(QueryKey).toString().trimmed();
        if (!query.isEmpty() && query.size() <= MaxSearchLength && !state.searches.contains(query))
            state.searches.append(query);
    }
    settings.endArray();
    state.contentSources = ContentSources::Memory::load(settings);
    return state;
}

bool ReaderState::save(const QString &path) const
{
    // A link is not written through, and a FIFO, a folder or a device is not
    // ours to replace. The state is written whole in a private folder, where
    // the toolkit's own lock file waits on no one, then put in place in one
    // rename: no lock in the working folder is taken, or waited for.
    const QString refused = OwnFile::refusal(path);
    if (!refused.isEmpty()) {
        qDebug() << "the reader's state is not saved:" << refused;
        return false;
    }
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString copy = scratch.filePath(QStringLiteral("state.ini"));
    QSettings settings(copy, QSettings::IniFormat);
    settings.setValue(TextKey, textId);
    if (!opening.isEmpty())
        settings.setValue(OpeningKey, opening);
    savePlace(settings, PlaceKey, place);
    if (place.isEmpty() && scroll > 0)
        settings.setValue(ScrollKey, scroll);
    settings.setValue(TabKey, tab);
    settings.setValue(ReadingZoomKey, readingZoom);
    settings.setValue(HitZoomKey, hitZoom);
    settings.setValue(OrderKey, bestMatchFirst ? 1 : 0);
    settings.setValue(InterfaceKey, interfaceSize);
    settings.setValue(GeometryKey, geometry);
    settings.setValue(StateKey, windowState);
    if (!theme.isEmpty())
        settings.setValue(ThemeKey, theme);
    if (!dayTheme.isEmpty())
        settings.setValue(DayThemeKey, dayTheme);
    settings.setValue(FaceKey, reading.family);
    settings.setValue(LineSpacingKey, reading.lineSpacing);
    settings.setValue(JustifiedKey, reading.justified ? 1 : 0);
    settings.beginWriteArray(BookmarksArray, int(bookmarks.size()));
    for (int k = 0; k < bookmarks.size(); ++k) {
        settings.setArrayIndex(k);
        settings.setValue(IdKey, bookmarks.at(k).id);
        settings.setValue(TitleKey, bookmarks.at(k).title);
        savePlace(settings, QString(), bookmarks.at(k).place);
        // Only a bookmark that has no words yet keeps its pixels.
        if (bookmarks.at(k).place.isEmpty() && bookmarks.at(k).scroll > 0)
            settings.setValue(ScrollKey.section(QLatin1Char('/'), 1), bookmarks.at(k).scroll);
        if (bookmarks.at(k).created.isValid())
            settings.setValue(CreatedKey, bookmarks.at(k).created.toString(Qt::ISODate));
    }
    settings.endArray();
    settings.beginWriteArray(SearchesArray, int(searches.size()));
    for (int k = 0; k < searches.size(); ++k) {
        settings.setArrayIndex(k);
        settings.setValue(QueryKey, searches.at(k));
    }
    settings.endArray();
    contentSources.save(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    const std::optional<QByteArray> written = OwnFile::read(copy, MaxFileBytes);
    QString problem;
    if (!written || !OwnFile::write(path, *written, &problem)) {
        qDebug() << "the reader's state is not saved:" << problem;
        return false;
    }
    return true;
}
