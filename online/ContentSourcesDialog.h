#pragma once

#include <QDialog>

class ContentSources;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// «منبع به روز رسانی…»: the addresses the lists and files are fetched
// from, in the order they are tried, with the one that answered last
// marked; the user adds and removes them here, and each change is kept at
// once.
class ContentSourcesDialog : public QDialog
{
    Q_OBJECT

public:
    ContentSourcesDialog(ContentSources *sources, QWidget *parent);

private:
    void showSources();
    void addAddress();
    void removeAddress();

    ContentSources *sources;
    QListWidget *list;
    QLabel *listsFrom;
    QLineEdit *address;
    QLabel *problem;
    QPushButton *removeButton;
};
