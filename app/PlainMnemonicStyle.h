#pragma once

#include <QProxyStyle>

// The application's style without mnemonic underlines: an underline under
// one letter of a Persian word breaks the letters' joining. The "&" of a
// toolkit text still marks its Alt key.
class PlainMnemonicStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // Puts the style on the application, over the style it has.
    static void install();
};
