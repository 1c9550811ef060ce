/*
 * Makes pseudo-random Persian texts in mixed spellings and writes them into a database as one
 * folder of texts. make() runs a single Writer over the texts in index order; for each it picks a
 * spelling style and some topic words, then draws words and respells them letter by letter. All
 * draws come from one generator, so a seed repeats the whole corpus, a longer corpus starts with
 * the texts of a shorter one, and an added or dropped draw changes what follows. store() needs a
 * database without the two tables, as it creates them.
 */
#include "SyntheticCorpus.h"

#include "store/DBConnection.h"
#include "store/TableCodes.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

// Order matters: the rank in this list sets how often a word is drawn. The entries use the letters
// U+06CC and U+06A9, which word() looks for when it respells them.
const char *const words[] = {
    "و",
    "در",
    "به",
    "از",
    "که",
    "این",
    "را",
    "با",
    "است",
    "آن",
    "برای",
    "یا",
    "هم",
    "نیز",
    "بود",
    "علی",
    "حسن",
    "حسین",
    "فاطمه",
    "محمد",
    "کتاب",
    "مکتب",
    "کتابها",
    "امام",
    "امر",
    "اسلام",
    "ایمان",
    "مومن",
    "قرآن",
    "خدا",
    "رسول",
    "نور",
    "دعا",
    "نماز",
    "روزه",
    "زکات",
    "علم",
    "عالم",
    "عقل",
    "قلب",
    "روح",
    "دنیا",
    "آخرت",
    "بهشت",
    "صبر",
    "شکر",
    "توبه",
    "رحمت",
    "عدل",
    "حق",
    "باطل",
    "کلام",
    "حدیث",
    "روایت",
    "آیه",
    "سوره",
    "مسجد",
    "کعبه",
    "مدینه",
    "مکه",
    "کربلا",
    "زیارت",
    "شهید",
    "ولایت",
    "امامت",
    "نبوت",
    "معاد",
    "توحید",
    "اخلاق",
    "ادب",
    "محبت",
    "دوست",
    "دشمن",
    "راه",
    "سخن",
    "گفت",
    "چنین",
    "می‌گوید",
    "می‌شود",
    "بسیار",
    "روز",
    "شب",
    "سال",
    "کار",
    "دل",
    "جان",
    "خانه",
    "مردم",
    "پیامبر",
    "یاران",
    "فرزند",
    "پدر",
    "مادر",
    "برادر",
    "خواهر",
    "علیرضا",
    "عیسی",
    "موسی",
    "مصطفی",
    "هدی",
    "تقوی",
    "مسئله",
    "رئیس",
    "تأثیر",
    "مؤمنان",
    "قاعده",
    "اصول",
    "فروع",
    "نامه",
    "خطبه",
    "حکمت",
};

// The first words of the list: the function words of the language.
const int functionWords = 15;

const char *const latinWords[] = {"Quran", "Hadith", "Imam", "Sorvand", "Note", "ISBN", "page"};

const char16_t hamzaAlefs[] = {0x0623, 0x0625, 0x0622};
const char16_t marks[] = {0x064E, 0x0650, 0x064F, 0x0652, 0x0651, 0x064B, 0x064D, 0x064C, 0x0670};

// One way a text is written: which letter forms it uses and how often it
// carries vowel marks.
struct Style
{
    double arabicYeh; // ی written ي
    double arabicKaf; // ک written ك
    double finalMaksura;
    double tehMarbuta; // final ه written ة
    double hamzaAlef; // initial ا written أ, إ or آ
    double hamzaWaw; // و written ؤ inside a word
    double marks; // chance of a mark after a letter
};

class Writer
{
public:
    explicit Writer(unsigned seed)
        : random(seed)
    {
        const int n = int(std::size(words));
        double total = 0;
        // Function words are everywhere; content words fall off steeply, so
        // a rare word is found in few texts and mostly where it is a topic.
        for (int i = 0; i < n; ++i) {
            // cumulative holds running totals: 1.0, then about 1.54 for the second word. The last
            // function word weighs about 0.09, the first content word 0.4 and the next about 0.17,
            // as the rank starts again at 1.
            total += i < functionWords ? 1.0 / std::pow(i + 1.0, 0.9) : 0.4 / std::pow(i - functionWords + 1.0, 1.2);
            cumulative.append(total);
        }
    }

    SyntheticCorpus::Text text(int index)
    {
        const Style style = pickStyle();
        // A handful of topic words are far more frequent in this text.
        QList<int> topic;
        for (int i = 0; i < 4; ++i)
            topic.append(functionWords + int(random.bounded(int(std::size(words)) - functionWords)));
        // Mostly short texts, some very long ones.
        const double length = std::exp(std::log(150.0)
                                       + random.generateDouble() * (std::log(9000.0) - std::log(150.0)));
        QString body;
        // length is spread evenly on a logarithmic scale, so a draw of 0.5 gives about 1162
        // characters, not the middle of 150 and 9000. The spare 64 is for the last word, which may
        // run past length.
        body.reserve(int(length) + 64);
        int wordsOnLine = 0;
        while (body.size() < length) {
            body += word(pickWord(topic), style);
            const double r = random.generateDouble();
            // The ranges of r share one draw: below 0.01 a full stop and an empty line, up to 0.05
            // a line break, then 0.04 for a comma and 0.02 for a full stop. The counter forces a
            // break after the 19th word on a line.
            if (r < 0.05 || ++wordsOnLine > 18) {
                body += r < 0.01 ? QStringLiteral(".\n\n") : QStringLiteral("\n");
                wordsOnLine = 0;
            } else if (r < 0.09) {
                body += QString::fromUtf8("، ");
            } else if (r < 0.11) {
                body += QStringLiteral(". ");
            } else {
                body += QLatin1Char(' ');
            }
        }
        const QString title = QString::fromUtf8("متن ") + QString::number(index + 1) + QLatin1Char(' ')
            + QString::fromUtf8(words[topic.first()]);
        return {title, body};
    }

private:
    Style pickStyle()
    {
        switch (random.bounded(4)) {
        case 0: return {0, 0, 0, 0, 0.02, 0, 0};
        case 1: return {0.9, 0.9, 0.2, 0.3, 0.3, 0.2, 0.25};
        case 2: return {0.3, 0.4, 0.05, 0.1, 0.1, 0.05, 0.04};
        default: return {0.05, 0.05, 0, 0.02, 0.05, 0.02, 0.01};
        }
    }

    int pickWord(const QList<int> &topic)
    {
        const double r = random.generateDouble();
        if (r < 0.01)
            return -1; // Latin or a number
        if (r < 0.08)
            return topic.at(int(random.bounded(topic.size())));
        const double x = random.generateDouble() * cumulative.last();
        // Finds the first running total not below x. With totals of 1.0 and 1.54, an x of 1.2
        // gives word 1. As x does not pass the last total, the result is a valid index.
        return int(std::lower_bound(cumulative.cbegin(), cumulative.cend(), x) - cumulative.cbegin());
    }

    // A chance of 0 takes no number from the generator, so turning a zero in a style into a small
    // value shifts the later draws.
    bool chance(double p) { return p > 0 && random.generateDouble() < p; }

    QString word(int index, const Style &style)
    {
        if (index < 0) {
            if (random.bounded(3) == 0)
                return QString::number(random.bounded(1, 400));
            QString latin = QString::fromLatin1(latinWords[random.bounded(int(std::size(latinWords)))]);
            return random.bounded(3) == 0 ? latin.toUpper() : (random.bounded(3) == 0 ? latin.toLower() : latin);
        }
        QString w = QString::fromUtf8(words[index]);
        QString out;
        for (int i = 0; i < w.size(); ++i) {
            QChar c = w.at(i);
            const bool last = i == w.size() - 1;
            // The final form is tried first and the second chance applies only if it fails. At 0.2
            // and 0.9 a final yeh ends up as U+0649 in 20%, as U+064A in 72% and unchanged in 8%
            // of cases.
            if (c == QChar(0x06CC))
                c = last && chance(style.finalMaksura) ? QChar(0x0649) : (chance(style.arabicYeh) ? QChar(0x064A) : c);
            else if (c == QChar(0x06A9) && chance(style.arabicKaf))
                c = QChar(0x0643);
            else if (c == QChar(0x0647) && last && i > 0 && chance(style.tehMarbuta))
                c = QChar(0x0629);
            else if (c == QChar(0x0627) && i == 0 && chance(style.hamzaAlef))
                c = QChar(hamzaAlefs[random.bounded(3)]);
            else if (c == QChar(0x0648) && i > 0 && !last && chance(style.hamzaWaw))
                c = QChar(0x0624);
            out += c;
            if (c.isLetter() && c.unicode() >= 0x0600 && chance(style.marks)) {
                out += QChar(marks[random.bounded(int(std::size(marks)))]);
                if (chance(0.15))
                    out += QChar(0x0651);
            }
        }
        return out;
    }

    QRandomGenerator random;
    QList<double> cumulative;
};

} // namespace

QList<SyntheticCorpus::Text> SyntheticCorpus::make(int count, unsigned seed)
{
    Writer writer(seed);
    QList<Text> texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts.append(writer.text(i));
    return texts;
}

QStringList SyntheticCorpus::vocabulary()
{
    QStringList list;
    for (const char *w : words)
        list.append(QString::fromUtf8(w));
    return list;
}

void SyntheticCorpus::store(DBConnection *db, const QList<Text> &texts)
{
    // The table names are written out here while the inserts below build theirs from TableCodes,
    // so the two have to agree.
    db->exec(
        QStringLiteral("CREATE TABLE table1 (id NUMERIC, Name TEXT, Parent_ID NUMERIC, Type NUMERIC, rating NUMERIC, "
                       "ordering NUMERIC, Date DATE, BookId NUMERIC);"),
        QStringLiteral("ok"));
    db->exec(
        QStringLiteral("CREATE TABLE table1Value (id NUMERIC, idText NUMERIC, Text TEXT, Page TEXT,BookId NUMERIC);"),
        QStringLiteral("ok"));
    const QString tree = TableCodes::TreeTable;
    const QString textTable = tree + TableCodes::TextTableSuffix;
    // One transaction around the inserts spares the database a commit for each of them.
    QString sql = QStringLiteral("BEGIN TRANSACTION;\nINSERT INTO %1 VALUES (900, %2, %3, %4, 0, 0, '', 0);\n")
                      .arg(tree, DBConnection::quote(QStringLiteral("corpus")),
                           DBConnection::quote(TableCodes::TopLevel), DBConnection::quote(TableCodes::FolderType));
    for (int i = 0; i < texts.size(); ++i) {
        const QString id = QString::number(1000 + i);
        // The text at index 3 becomes row 1003 below folder 900 with ordering 3. All values go in
        // through one arg() call, because a chained call would also replace a %1 that happens to
        // stand inside a title.
        sql += QStringLiteral("INSERT INTO %1 VALUES (%2, %3, 900, %4, 0, %5, '', 0);\n")
                   .arg(tree, id, DBConnection::quote(texts.at(i).title), DBConnection::quote(TableCodes::TextType),
                        QString::number(i));
        // The same number fills id and idText, which ties the body to its row in the tree table.
        sql += QStringLiteral("INSERT INTO %1 VALUES (%2, %2, %3, '', 0);\n")
                   .arg(textTable, id, DBConnection::quote(texts.at(i).body));
    }
    sql += QStringLiteral("COMMIT;");
    db->exec(sql, QStringLiteral("ok"));
}
