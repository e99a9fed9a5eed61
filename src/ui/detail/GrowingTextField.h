#pragma once

#include <QTextEdit>

// A plain-text field that starts one line high and grows downwards line by line as its text
// wraps or holds line breaks, instead of scrolling.
class GrowingTextField : public QTextEdit {
    Q_OBJECT

public:
    explicit GrowingTextField(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
