#include "app/ReadingStyleDialog.h"

#include "resources/AppFonts.h"
#include "resources/ReadingLook.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString sample = QStringLiteral(
    u"این بندی نمونه است تا پیش از پذیرفتن ببینید متن‌ها با این قلم و این فاصله خطوط چگونه خوانده می‌شوند. "
    u"چشمی که آسوده بخواند، کمتر خسته می‌شود و آنچه خوانده است بهتر به یاد می‌سپارد؛ از این رو هر خواننده "
    u"قلم و فاصله‌ای را برمی‌گزیند که برای خودش خواناتر است.");

} // namespace

ReadingStyleDialog::ReadingStyleDialog(const ReadingStyle &style, int pixelSize, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("readingStyleDialog"));
    setWindowTitle(QStringLiteral(u"قلم و فاصله خطوط"));
    const ReadingStyle start = style.bounded();

    faces = new QComboBox(this);
    faces->setObjectName(QStringLiteral("readingFaceBox"));
    faces->setAccessibleName(QStringLiteral(u"قلم متن"));
    const QStringList installed = ReadingStyle::installedFaces();
    for (const QString &family : installed) {
        const QString caption = family == AppFonts::family() ? QStringLiteral(u"نسخ (قلم برنامه)") : family;
        faces->addItem(caption, family);
        // Each face's name in the face itself.
        QFont face(family);
        faces->setItemData(faces->count() - 1, face, Qt::FontRole);
    }
    faces->setCurrentIndex(std::max(0, faces->findData(start.face())));

    spacing = new QSpinBox(this);
    spacing->setObjectName(QStringLiteral("lineSpacingBox"));
    spacing->setAccessibleName(QStringLiteral(u"فاصله خطوط به درصد"));
    spacing->setRange(ReadingStyle::MinLineSpacing, ReadingStyle::MaxLineSpacing);
    spacing->setSingleStep(ReadingStyle::LineSpacingStep);
    spacing->setSuffix(QStringLiteral(u"٪"));
    spacing->setValue(start.lineSpacing);

    right = new QRadioButton(QStringLiteral(u"راست‌چین"), this);
    right->setObjectName(QStringLiteral("alignRightButton"));
    justified = new QRadioButton(QStringLiteral(u"هم‌تراز از دو سو"), this);
    justified->setObjectName(QStringLiteral("alignJustifyButton"));
    (start.justified ? justified : right)->setChecked(true);
    auto *alignment = new QWidget(this);
    alignment->setObjectName(QStringLiteral("alignmentRow"));
    alignment->setAccessibleName(QStringLiteral(u"چینش بندها"));
    auto *alignmentRow = new QHBoxLayout(alignment);
    alignmentRow->setContentsMargins(0, 0, 0, 0);
    alignmentRow->addWidget(right);
    alignmentRow->addWidget(justified);
    alignmentRow->addStretch(1);

    preview = new QTextEdit(this);
    preview->setObjectName(QStringLiteral("readingPreview"));
    preview->setAccessibleName(QStringLiteral(u"نمونه متن"));
    preview->setReadOnly(true);
    preview->setFont(AppFonts::font(pixelSize));
    QTextOption option = preview->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    preview->document()->setDefaultTextOption(option);
    new ReadingLook(preview);
    preview->setPlainText(sample);
    preview->setMinimumSize(420, 180);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral(u"قلم:"), faces);
    form->addRow(QStringLiteral(u"فاصله خطوط:"), spacing);
    form->addRow(QStringLiteral(u"چینش:"), alignment);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral(u"تأیید"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"انصراف"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview, 1);
    layout->addWidget(buttons);

    connect(faces, &QComboBox::currentIndexChanged, this, &ReadingStyleDialog::showPreview);
    connect(spacing, &QSpinBox::valueChanged, this, &ReadingStyleDialog::showPreview);
    connect(right, &QRadioButton::toggled, this, &ReadingStyleDialog::showPreview);
    showPreview();
}

ReadingStyle ReadingStyleDialog::style() const
{
    ReadingStyle chosen;
    chosen.family = faces->currentData().toString();
    chosen.lineSpacing = spacing->value();
    chosen.justified = justified->isChecked();
    return chosen.bounded();
}

void ReadingStyleDialog::showPreview()
{
    ReadingLook::of(preview)->setStyle(style());
}
