#pragma once

#include <QWidget>

#include <memory>

class LibraryAccess;
namespace Ui {
class ContribPage;
}

// The contribution page of the dock: a new book pasted in the section
// format, a weblog or a picture address, stored in the library for its
// maintainers; and the way to the user's own books.
class ContribPage : public QWidget
{
    Q_OBJECT

public:
    explicit ContribPage(LibraryAccess *library, QWidget *parent = nullptr);
    ~ContribPage() override;

public slots:
    // The interface size the forms open at.
    void setInterfaceSize(int pixelSize);
    // The weblog and picture forms wait while a transfer holds the lists
    // their entries join.
    void setEntryFormsEnabled(bool enabled);

    void on_pushButtonAdd_clicked();
    void on_pushButtonAddWeblog_clicked();
    void on_pushButtonAddPic_clicked();
    void on_pushButtonMyBooks_clicked();

signals:
    // The user asks for the window of their own books.
    void myBooksRequested();

private:
    std::unique_ptr<Ui::ContribPage> ui;
    LibraryAccess *library;
    int interfaceSize = 10;
};
