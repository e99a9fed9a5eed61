#pragma once

#include "ui/kit/CardFrame.h"

class DataLabel;
class QPlainTextEdit;

// A multi-line plain-text editor with no background of its own inside a rounded border, with a
// placeholder that shows while the text holds nothing but white space.
class BorderedTextEditor : public CardFrame {
    Q_OBJECT

public:
    enum class Look {
        // A thin quaternary line around the text, on whatever is behind it.
        quiet,
        // A filled box with a stronger outline and more room around the text, for a form's
        // larger editors.
        outlined
    };

    explicit BorderedTextEditor(QWidget* parent = nullptr);
    explicit BorderedTextEditor(Look look, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    // The placeholder, whether or not it shows.
    DataLabel* placeholder() const { return m_placeholder; }
    // An empty placeholder never shows.
    void setPlaceholder(const QString& text);
    // The font of the text and of the placeholder.
    void setTextFont(const QFont& font);
    QString text() const;
    // Shows the text unless it is shown already, so the caret and scroll stay.
    void setText(const QString& text);

Q_SIGNALS:
    // The user changed the text.
    void textEdited(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshPlaceholder();

    QPlainTextEdit* m_editor;
    DataLabel* m_placeholder;
    bool m_settingText = false;
};
