#pragma once

#include <QLabel>

// A label for text that comes from data: skill names, descriptions, paths, messages of git or
// of the helper. It always shows its text as plain text, so markup in the data is shown as
// the characters it is made of. With an elide mode it shortens a long text to its width and
// keeps the whole text as its tool tip.
class DataLabel : public QLabel {
    Q_OBJECT

public:
    explicit DataLabel(QWidget* parent = nullptr);
    explicit DataLabel(const QString& text, QWidget* parent = nullptr);

    // The whole text, also while it is shown shortened.
    const QString& fullText() const { return m_fullText; }
    void setText(const QString& text);
    void setElideMode(Qt::TextElideMode mode);
    // Lets the user select and copy the text with mouse and keyboard.
    void setSelectable(bool selectable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Plain text only: hidden so no caller can switch the label to rich text.
    using QLabel::setTextFormat;
    void showText();

    QString m_fullText;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
};
