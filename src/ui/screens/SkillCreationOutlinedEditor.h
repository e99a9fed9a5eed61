#pragma once

#include "ui/kit/CardFrame.h"

#include <optional>

class DataLabel;
class QPlainTextEdit;

// A multi-line text editor of the skill creation window in an outlined box, with a placeholder
// that shows while the text holds nothing but white space.
class SkillCreationOutlinedEditor : public CardFrame {
    Q_OBJECT

public:
    SkillCreationOutlinedEditor(const QString& placeholder, int minimumHeight,
                                std::optional<int> maximumHeight, const QFont& font,
                                int editorPadding = 10, int textContainerLeadingInset = 5,
                                QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    // The placeholder, whether or not it shows.
    DataLabel* placeholder() const { return m_placeholder; }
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
    int m_padding;
    int m_leadingInset;
    bool m_settingText = false;
};
