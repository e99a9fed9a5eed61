#pragma once

#include "ui/kit/Metrics.h"
#include "ui/kit/Theme.h"

#include <QWidget>

class QPainter;

// A capsule of tinted text: the tint as text over the same colour at a low opacity. The tint is
// a named colour or a colour role of the palette (the secondary text, the accent). Painting is
// shared with the list delegates, which draw pills without widgets; the capsule is painted over
// the palette's window colour.
namespace Pill {

// The usual padding inside the capsule.
inline constexpr QSize kPadding(Spacing::s, Spacing::xs);

QSize sizeFor(const QString& text, const QFont& font, QSize padding = kPadding);
// The tint as the capsule's text: readable on the capsule, its fill laid over the window colour.
QColor textColor(const Theme::Tint& tint, qreal fillAlpha, const QPalette& palette);
void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
           const Theme::Tint& tint, qreal fillAlpha, const QPalette& palette,
           QSize padding = kPadding);

} // namespace Pill

class PillLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)

public:
    explicit PillLabel(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    const Theme::Tint& tint() const { return m_tint; }
    // The colour the text is painted in.
    QColor textColor() const;
    QSize padding() const { return m_padding; }
    void setPill(const QString& text, const Theme::Tint& tint, qreal fillAlpha);
    // Space between the text and the capsule's edge, on each side and above and below.
    void setPadding(QSize padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The palette with what the pill is painted on as its window colour.
    QPalette groundPalette() const;

    QString m_text;
    Theme::Tint m_tint = Theme::NamedColor::gray;
    qreal m_fillAlpha = TintOpacity::badge;
    QSize m_padding = Pill::kPadding;
};
