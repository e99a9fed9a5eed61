#include "ui/kit/DataLabel.h"

#include <QEvent>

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

void DataLabel::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
}

void DataLabel::showText() {
    if (m_elideMode == Qt::ElideNone) {
        QLabel::setText(m_fullText);
        return;
    }
    const int available = contentsRect().width();
    const QString shown = fontMetrics().elidedText(m_fullText, m_elideMode, available);
    QLabel::setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

QSize DataLabel::sizeHint() const {
    if (m_elideMode == Qt::ElideNone)
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right() + 2,
                 QLabel::sizeHint().height());
}

QSize DataLabel::minimumSizeHint() const {
    if (m_elideMode == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("M…")),
                 QLabel::minimumSizeHint().height());
}

void DataLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (m_elideMode != Qt::ElideNone)
        showText();
}

void DataLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_elideMode != Qt::ElideNone)
        showText();
}
