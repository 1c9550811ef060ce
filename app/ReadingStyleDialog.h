#pragma once

#include "resources/ReadingStyle.h"

#include <QDialog>

class QComboBox;
class QRadioButton;
class QSpinBox;
class QTextEdit;

// Where the reader chooses the face, the line spacing and the alignment of
// the reading panes, with a Persian paragraph set as they choose.
class ReadingStyleDialog : public QDialog
{
    Q_OBJECT

public:
    // Opens on `style`; the preview has the reading pane's text size.
    ReadingStyleDialog(const ReadingStyle &style, int pixelSize, QWidget *parent = nullptr);

    ReadingStyle style() const;

private:
    void showPreview();

    QComboBox *faces;
    QSpinBox *spacing;
    QRadioButton *right;
    QRadioButton *justified;
    QTextEdit *preview;
};
