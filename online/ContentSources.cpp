#include "online/ContentSources.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const QString AddressesKey = QStringLiteral("content/sources");
const QString AnsweredKey = QStringLiteral("content/answered");
const QString ListsFromKey = QStringLiteral("content/listsFrom");
// A folder's path, or an address: longer is no source of ours.
constexpr int MaxTextLength = 4096;

QString boundedText(const QSettings &settings, const QString &key)
{
    const QString text = settings.value(key).toString();
    return text.size() > MaxTextLength ? QString() : text;
}

// The usable addresses of `addresses`, normalized, each once, at most MaxSources.
QStringList usable(const QStringList &addresses)
{
    QStringList kept;
    for (const QString &address : addresses) {
        const QString base = ContentAddress::normalizedBase(address);
        if (!base.isEmpty() && !kept.contains(base))
            kept.append(base);
        if (kept.size() == ContentSources::MaxSources)
            break;
    }
    return kept;
}

} // namespace

ContentSources::Memory ContentSources::Memory::load(const QSettings &settings)
{
    Memory memory;
    const QVariant stored = settings.value(AddressesKey);
    QStringList addresses = stored.toStringList();
    if (addresses.size() > MaxSources)
        addresses = addresses.mid(0, MaxSources);
    memory.addresses = usable(addresses);
    const ContentSource answered = ContentSource::web(boundedText(settings, AnsweredKey));
    if (answered.isValid())
        memory.answered = answered.toText();
    const ContentSource lists = ContentSource::fromText(boundedText(settings, ListsFromKey));
    if (lists.isValid())
        memory.listsFrom = lists.toText();
    return memory;
}

void ContentSources::Memory::save(QSettings &settings) const
{
    if (!addresses.isEmpty())
        settings.setValue(AddressesKey, addresses);
    if (!answered.isEmpty())
        settings.setValue(AnsweredKey, answered);
    if (!listsFrom.isEmpty())
        settings.setValue(ListsFromKey, listsFrom);
}

QStringList ContentSources::builtIn()
{
    return usable(
        QStringLiteral(SORVAND_CONTENT_SERVER).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
}

ContentSources::ContentSources(QObject *parent)
    : QObject(parent)
    , configured(builtIn())
{
}

void ContentSources::setAddresses(const QStringList &addresses)
{
    QStringList kept = usable(addresses);
    if (kept.isEmpty())
        kept = builtIn();
    if (kept == configured)
        return;
    configured = kept;
    emit changed();
}

bool ContentSources::add(const QString &address, QString *why)
{
    const QString base = ContentAddress::normalizedBase(address);
    QString problem;
    if (base.isEmpty())
        problem = QString::fromUtf8("نشانی باید با http:// یا https:// آغاز شود، نام میزبان داشته باشد و "
                                    "بدون پرسش (?) و نام کاربری باشد.");
    else if (configured.contains(base))
        problem = QString::fromUtf8("این نشانی در فهرست هست.");
    else if (configured.size() >= MaxSources)
        problem = QString::fromUtf8("بیش از %1 منبع نگه داشته نمی‌شود.").arg(MaxSources);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return false;
    }
    configured.append(base);
    emit changed();
    return true;
}

bool ContentSources::remove(const QString &address)
{
    if (configured.size() <= 1 || !configured.removeOne(address))
        return false;
    emit changed();
    return true;
}

QList<ContentSource> ContentSources::refreshOrder() const
{
    QList<ContentSource> order;
    if (answered.isValid() && !answered.isFolder() && configured.contains(answered.location))
        order.append(answered);
    for (const QString &address : configured) {
        const ContentSource source{ContentSource::Kind::Web, address};
        if (!order.contains(source))
            order.append(source);
    }
    return order;
}

QList<ContentSource> ContentSources::fileOrder() const
{
    if (listsFrom.isFolder())
        return {listsFrom};
    QList<ContentSource> order;
    if (listsFrom.isValid())
        order.append(listsFrom);
    const QList<ContentSource> others = refreshOrder();
    for (const ContentSource &source : others) {
        if (!order.contains(source))
            order.append(source);
    }
    return order;
}

std::optional<QString> ContentSources::pathOf(const QString &address) const
{
    QStringList bases = configured + builtIn();
    if (listsFrom.isValid() && !listsFrom.isFolder())
        bases.append(listsFrom.location);
    for (const QString &base : std::as_const(bases)) {
        if (const std::optional<QString> path = ContentAddress::pathBelow(base, address))
            return path;
    }
    return std::nullopt;
}

void ContentSources::listsTaken(const ContentSource &source)
{
    if (listsFrom == source && (source.isFolder() || answered == source))
        return;
    listsFrom = source;
    // A folder is no server to try first next time.
    if (!source.isFolder())
        answered = source;
    emit changed();
}

void ContentSources::answeredBy(const ContentSource &source)
{
    if (source.isFolder() || answered == source)
        return;
    answered = source;
    emit changed();
}

ContentSources::Memory ContentSources::memory() const
{
    Memory memory;
    if (configured != builtIn())
        memory.addresses = configured;
    if (answered.isValid())
        memory.answered = answered.toText();
    if (listsFrom.isValid())
        memory.listsFrom = listsFrom.toText();
    return memory;
}

void ContentSources::restore(const Memory &memory)
{
    const QStringList kept = usable(memory.addresses);
    configured = kept.isEmpty() ? builtIn() : kept;
    answered = ContentSource::web(memory.answered);
    listsFrom = ContentSource::fromText(memory.listsFrom);
}
