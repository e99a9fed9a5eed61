/*
 * Sets up a QTextEdit as a wrapping plain-text field with no scroll bars and a fixed-height
 * policy, and asks for a new layout whenever the document's size changes. sizeHint then reports
 * the document height, never less than one line, so the layout grows the field instead of
 * scrolling it.
 */
#include "ui/detail/GrowingTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cmath>

GrowingTextField::GrowingTextField(QWidget* parent)
    : QTextEdit(parent) {
    setAcceptRichText(false);
    // Tab leaves the field, as it leaves a line field.
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed vertical policy: the height comes from sizeHint alone and is never stretched or
    // squeezed by the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

QSize GrowingTextField::sizeHint() const {
    const int frame = 2 * frameWidth();
    // One line plus the document margin above and below, rounded up, sets the height of an empty
    // field.
    const int oneLine =
        fontMetrics().lineSpacing() + 2 * int(std::ceil(document()->documentMargin()));
    const int content = std::max(oneLine, int(std::ceil(document()->size().height())));
    return QSize(QTextEdit::sizeHint().width(), content + frame);
}

QSize GrowingTextField::minimumSizeHint() const {
    // The minimum height matches the hint, so a crowded layout cannot clip lines.
    return QSize(QTextEdit::minimumSizeHint().width(), sizeHint().height());
}
