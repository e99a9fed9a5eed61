/*
 * Turns a read-only, frameless QTextEdit into a label whose height follows its width. setText and
 * setMaximumLineCount store their value and ask for a new layout. heightForWidth counts the
 * wrapped lines with a QTextLayout in the same wrap mode and caps them, and resizeEvent sets a
 * tool tip with the whole text when that cap hides part of it.
 */
#include "ui/kit/SelectableText.h"

#include <QEvent>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>

SelectableText::SelectableText(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Selected by the mouse without taking the keyboard on every click through the page.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SelectableText::setText(const QString& text) {
    // An unchanged text returns early, since setPlainText would clear the user's current
    // selection.
    if (text == m_text)
        return;
    m_text = text;
    setPlainText(text);
    updateGeometry();
}

void SelectableText::setMaximumLineCount(int lines) {
    m_maximumLineCount = lines;
    updateGeometry();
}

int SelectableText::lineCount(int width) const {
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Clamped to 1, so a widget whose width is still 0 gets a line count too.
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    // Empty text yields no lines but counts as one, keeping one line's height.
    return std::max(1, lines);
}

int SelectableText::heightForWidth(int width) const {
    const int lines = std::min(lineCount(width), m_maximumLineCount);
    // E.g. a text that wraps to 5 lines, with the default cap of 2, gives 2 line spacings plus 1.
    return lines * fontMetrics().lineSpacing() + 1;
}

QSize SelectableText::sizeHint() const {
    // The width of the text on one line, so the preferred size shows it unwrapped.
    const int width = fontMetrics().horizontalAdvance(m_text) + 2;
    return QSize(width, heightForWidth(width));
}

QSize SelectableText::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing());
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // What does not fit in the lines shown is named in full by the tool tip.
    setToolTip(lineCount(viewport()->width()) > m_maximumLineCount ? m_text : QString());
}

void SelectableText::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void SelectableText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
