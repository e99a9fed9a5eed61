#include "ui/kit/DataLabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

DataLabel::DataLabel(QWidget* parent)
    : DataLabel(QString(), parent) {}

DataLabel::DataLabel(const QString& text, QWidget* parent)
    : QLabel(parent) {
    QLabel::setTextFormat(Qt::PlainText);
    m_fullText = text;
    showText();
}

void DataLabel::setText(const QString& text) {
    if (text == m_fullText)
        return;
    m_fullText = text;
    showText();
    updateGeometry();
}

void DataLabel::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    setWordWrap(false);
    showText();
    updateGeometry();
}

void DataLabel::setMaximumLineCount(int count) {
    m_maximumLineCount = count;
    setWordWrap(false);
    showText();
    updateGeometry();
}

bool DataLabel::isShortened() const {
    return m_elideMode != Qt::ElideNone || m_maximumLineCount > 0;
}

// The text as the label shows it under a line limit: wrapped at `width`, the lines joined by
// line breaks, and the last allowed line shortened when text remains after it.
DataLabel::ShownText DataLabel::firstLines(int width) const {
    QString text = m_fullText;
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == m_maximumLineCount) {
            // Text remains: the last shown line ends in an ellipsis, shortened to make room.
            const QFontMetrics metrics = fontMetrics();
            const QString ellipsis(QChar(0x2026));
            QString last = lines.last() + ellipsis;
            if (metrics.horizontalAdvance(last) > width)
                last = metrics.elidedText(lines.last(), Qt::ElideRight,
                                          width - metrics.horizontalAdvance(ellipsis));
            if (!last.endsWith(ellipsis))
                last += ellipsis;
            lines.last() = last;
            cut = true;
            break;
        }
        QString shown = text.mid(line.textStart(), line.textLength());
        shown.remove(QChar::LineSeparator);
        lines.append(shown);
    }
    layout.endLayout();
    return {lines.join(u'\n'), cut};
}

void DataLabel::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
}

void DataLabel::showText() {
    if (!isShortened()) {
        QLabel::setText(m_fullText);
        return;
    }
    const int available = contentsRect().width();
    ShownText shown;
    if (m_maximumLineCount > 0) {
        // Before the label has a width only the line breaks of the text end lines.
        shown = firstLines(available > 0 ? available : QWIDGETSIZE_MAX);
    } else {
        shown.text = fontMetrics().elidedText(m_fullText, m_elideMode, available);
        shown.isCut = shown.text != m_fullText;
    }
    QLabel::setText(shown.text);
    setToolTip(shown.isCut ? m_fullText : QString());
}

QSize DataLabel::sizeHint() const {
    if (m_elideMode == Qt::ElideNone)
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right() + 2,
                 QLabel::sizeHint().height());
}

QSize DataLabel::minimumSizeHint() const {
    if (!isShortened())
        return QLabel::minimumSizeHint();
    // As tall as the lines shown now, as narrow as one letter and the ellipsis.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("M…")),
                 QLabel::sizeHint().height());
}

bool DataLabel::event(QEvent* event) {
    // A tool tip reads markup as rich text; the whole text shows as the characters it is made of.
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           Qt::convertFromPlainText(toolTip(), Qt::WhiteSpaceNormal), this);
        return true;
    }
    return QLabel::event(event);
}

void DataLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (!isShortened())
        return;
    showText();
    // Wrapped lines make the label's height depend on its width.
    if (m_maximumLineCount > 0 && event->size().width() != event->oldSize().width())
        updateGeometry();
}

void DataLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && isShortened())
        showText();
}

DataLabel* makeTextLabel(Theme::TextStyle style, TextTone tone, QWidget* parent,
                         std::optional<QFont::Weight> weight) {
    auto* label = new DataLabel(parent);
    label->setFont(Theme::font(style, weight));
    label->setWordWrap(true);
    setTextTone(label, tone);
    return label;
}
