#pragma once

#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

#include <QLabel>

#include <optional>

// A label for text that comes from data: skill names, descriptions, paths, messages of git or
// of the helper. It always shows its text as plain text, so markup in the data is shown as
// the characters it is made of. With an elide mode it shortens a long text to its width, and
// with a line limit it wraps the text and shortens it after that many lines; either way the
// whole text is its tool tip while it is shortened.
class DataLabel : public QLabel {
    Q_OBJECT

public:
    explicit DataLabel(QWidget* parent = nullptr);
    explicit DataLabel(const QString& text, QWidget* parent = nullptr);

    // The whole text, also while it is shown shortened.
    const QString& fullText() const { return m_fullText; }
    void setText(const QString& text);
    void setElideMode(Qt::TextElideMode mode);
    // Wraps the text to the label's width and shows at most `count` lines, the last one ending
    // in an ellipsis when more text follows.
    void setMaximumLineCount(int count);
    // Lets the user select and copy the text with mouse and keyboard.
    void setSelectable(bool selectable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Plain text only: hidden so no caller can switch the label to rich text.
    using QLabel::setTextFormat;
    struct ShownText {
        QString text;
        bool isCut = false;
    };

    bool isShortened() const;
    void showText();
    ShownText firstLines(int width) const;

    QString m_fullText;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    int m_maximumLineCount = 0;
};

// A data label that wraps its text, in a text style and a tone.
DataLabel* makeTextLabel(Theme::TextStyle style, TextTone tone, QWidget* parent,
                         std::optional<QFont::Weight> weight = std::nullopt);
