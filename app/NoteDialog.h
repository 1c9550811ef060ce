#pragma once

#include <QDialog>

class QPlainTextEdit;

// Writes or edits the note on some words: the words above, the note below.
class NoteDialog : public QDialog
{
    Q_OBJECT

public:
    NoteDialog(const QString &quote, const QString &note, QWidget *parent = nullptr);

    QString note() const;
    QPlainTextEdit *editor() const { return edit; }

private:
    QPlainTextEdit *edit;
};
