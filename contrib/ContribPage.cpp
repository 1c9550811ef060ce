#include "contrib/ContribPage.h"

#include "contrib/AddPic.h"
#include "contrib/addItem.h"
#include "resources/AppFonts.h"
#include "resources/InterfaceSize.h"
#include "resources/MessageBox.h"
#include "store/BookText.h"
#include "store/EntryPath.h"
#include "store/LibraryAccess.h"
#include "store/PictureFiles.h"
#include "store/TableCodes.h"
#include "store/UserEntryRecord.h"
#include "store/WebAddress.h"
#include "ui_ContribPage.h"

#include <QUrl>

namespace {

const QString errorTitle = QStringLiteral("خطا");
const QString notStoredText = QStringLiteral(
    "ذخیره انجام نشد و چیزی ثبت نشد. متن شما هنوز در فرم است؛ دوباره تلاش کنید.");

// What keeps a pasted text from making a book, in words for the user; empty
// when it makes one. A book without a name would stand in the tree as a
// blank row nobody can tell from another.
QString whatIsMissing(const QString &pasted, const BookText &book)
{
    if (!book.name.isEmpty())
        return {};
    const QString format = QStringLiteral(
        "نام کتاب را در سطر اول و پیش از هر عنوان علامت \u2068<s>\u2069 بنویسید. چیزی ثبت نشد");
    if (pasted.trimmed().isEmpty())
        return QStringLiteral("متنی برای ثبت نیامده است. ") + format + QStringLiteral(".");
    return QStringLiteral("نام کتاب نیامده است. ") + format + QStringLiteral(" و متن شما در فرم مانده است.");
}

} // namespace

ContribPage::ContribPage(LibraryAccess *library, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ContribPage>())
    , library(library)
{
    ui->setupUi(this);
    // The plain label painter pushes a right-to-left line that ends in a
    // blank past the right edge and cuts its first letter; a selectable
    // label is laid out by the text document, which places it right.
    ui->label_8->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

ContribPage::~ContribPage() = default;

void ContribPage::setInterfaceSize(int pixelSize)
{
    interfaceSize = pixelSize;
}

void ContribPage::setEntryFormsEnabled(bool enabled)
{
    ui->pushButtonAddWeblog->setEnabled(enabled);
    ui->pushButtonAddPic->setEnabled(enabled);
}

void ContribPage::on_pushButtonAdd_clicked()
{
    addItem form(nullptr);
    InterfaceSize::apply(&form, interfaceSize);
    // The pasted book is read like a text: never smaller than the reading size.
    form.plainTextEdit->setFont(AppFonts::font(qMax(14, interfaceSize)));

    // A failed store leaves the library untouched and the pasted text in the
    // form, which opens again until the book is stored or the user gives up.
    while (form.exec() == QDialog::Accepted) {
        const QString pasted = form.plainTextEdit->bookText();
        const BookText book = BookText::parse(pasted);
        const QString missing = whatIsMissing(pasted, book);
        if (!missing.isEmpty()) {
            MessageBox::warn(nullptr, errorTitle, missing);
            continue;
        }
        // The library tree and search follow the store and show the book at once.
        const BookStore::Result result = library->storeBook(book);
        if (!result.stored) {
            MessageBox::warn(nullptr, errorTitle, notStoredText);
            continue;
        }
        MessageBox::tell(nullptr,
                         {Question::Kind::About, QStringLiteral("ایجاد مطلب یا کتاب"),
                          QStringLiteral("کتاب یا مطلب شما ایجاد شد می توانید آنرا در سرشاخه (کتابهای "
                                         "ساخته شده توسط کابر)ببینید.")});
        return;
    }
}

void ContribPage::on_pushButtonAddWeblog_clicked()
{
    AddPic form(this);
    form.label->setText(QStringLiteral("نام"));
    form.label_2->setText(QStringLiteral("آدرس وبلاگ"));
    form.label_3->setText(QStringLiteral("توضیحات"));
    form.setWindowTitle(QStringLiteral("افزودن وبلاگ"));
    InterfaceSize::apply(&form, interfaceSize);

    while (form.exec() == QDialog::Accepted) {
        // Only a web address can ever be opened from the list.
        if (!WebAddress::isWeb(QUrl(form.lineEdit_3->text(), QUrl::TolerantMode))) {
            MessageBox::warn(this, errorTitle,
                             // The example on a line of its own, isolated left to
                             // right: never broken or turned round by the Persian;
                             // the mark before it keeps the line to the right.
                             QStringLiteral("آدرس وبلاگ باید نشانی کامل http یا https با نام سایت باشد، مانند:\n"
                                            "\u200F\u2066https://example.org\u2069\n"
                                            "چیزی ثبت نشد و متن شما در فرم مانده است."));
            continue;
        }
        const QString record = UserEntryRecord::weblog(form.lineEdit->text(), form.lineEdit_2->text(),
                                                       form.lineEdit_3->text());
        if (library->storeUserEntry(record, TableCodes::UserWeblogEntry))
            return;
        MessageBox::warn(this, errorTitle, notStoredText);
    }
}

void ContribPage::on_pushButtonAddPic_clicked()
{
    AddPic form(this);
    InterfaceSize::apply(&form, interfaceSize);

    while (form.exec() == QDialog::Accepted) {
        // The download of this entry writes images/ + the name: only a plain
        // file name below that folder is taken.
        if (!EntryPath::isSafe(form.lineEdit_2->text(), EntryPath::Below::Pictures)) {
            MessageBox::warn(this, errorTitle,
                             QStringLiteral("این نام تصویر پذیرفته نیست. نام باید نام ساده یک فایل باشد: "
                                            "خالی نباشد و «..»، «\\»، «:» یا «/» در آغاز نداشته باشد. "
                                            "چیزی ثبت نشد."));
            continue;
        }
        // The gallery shows only these endings; another name would be
        // downloaded and never seen.
        if (!PictureFiles::isShown(form.lineEdit_2->text())) {
            MessageBox::warn(this, errorTitle,
                             QStringLiteral("نام تصویر باید به \u2068.png\u2069، \u2068.jpg\u2069 یا "
                                            "\u2068.jpeg\u2069 ختم شود تا در گالری دیده شود. چیزی ثبت نشد و متن "
                                            "شما در فرم مانده است."));
            continue;
        }
        const QString record = UserEntryRecord::picture(form.lineEdit->text(), form.lineEdit_2->text(),
                                                        form.lineEdit_3->text());
        if (library->storeUserEntry(record, TableCodes::UserPictureEntry))
            return;
        MessageBox::warn(this, errorTitle, notStoredText);
    }
}

void ContribPage::on_pushButtonMyBooks_clicked()
{
    emit myBooksRequested();
}
