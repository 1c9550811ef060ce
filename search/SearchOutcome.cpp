#include "search/SearchOutcome.h"

#include "store/DisplayText.h"

QString SearchOutcome::countText() const
{
    switch (status) {
    case Status::Invalid: return QStringLiteral(u"عبارت جستجو نادرست است");
    case Status::TooComplex: return QStringLiteral(u"عبارت جستجو بیش از حد پیچیده است");
    case Status::Counted: break;
    }
    QString count = QStringLiteral(u"تعداد نتایج: ") + QString::number(hitCount());
    if (!scopeName.isEmpty())
        count += QStringLiteral(u" (فقط در «%1»)").arg(DisplayText::shortLabel(scopeName));
    if (separatingHint)
        return count + QLatin1Char('\n')
            + QStringLiteral(u"برای جستجوی چند واژه جدا از هم، میان آنها «/» یا «،» بگذارید");
    return count;
}
