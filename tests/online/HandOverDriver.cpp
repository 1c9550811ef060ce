// Runs the download flow of the real main window in the current directory:
// every offered entry of the update list is ticked and the download button
// pressed. Each argument is one expected message box, in order, written
// "<button>|<title>|<start of the text>" (the button as the toolkit names
// it, "Yes" or "Ok"); it is answered with that button. Exits 2 through the
// hand-over when an entry needed the updater, 0 when the flow ended without
// it, 3 on a box nobody expected or one that never came.

#include "app/MainWindow.h"
#include "support/ModalAnswerer.h"

#include <QApplication>
#include <QMetaEnum>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ModalAnswerer boxes;
    boxes.failed = [](const QString &why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::exit(3);
    };
    const QMetaEnum buttons = QMetaEnum::fromType<QMessageBox::StandardButtons>();
    const QStringList expected = app.arguments().mid(1);
    for (const QString &box : expected) {
        const QStringList parts = box.split(QLatin1Char('|'));
        bool known = false;
        const int button = buttons.keyToValue(parts.value(0).toLatin1().constData(), &known);
        if (!known || parts.size() != 3) {
            std::fprintf(stderr, "not a box: %s\n", qPrintable(box));
            return 3;
        }
        boxes.pressStarting(QMessageBox::StandardButton(button), parts.at(1), parts.at(2));
    }

    MainWindow window;
    auto *list = window.findChild<QTreeWidget *>(QStringLiteral("treeWidgetUpdate"));
    auto *download = window.findChild<QPushButton *>(QStringLiteral("pushButtonDownPic"));
    if (!list || !download) {
        std::fprintf(stderr, "no update list or download button\n");
        return 3;
    }
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        if ((*it)->flags() & Qt::ItemIsUserCheckable)
            (*it)->setCheckState(0, Qt::Checked);
    }
    download->click();
    return 0;
}
