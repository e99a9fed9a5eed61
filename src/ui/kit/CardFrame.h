#pragma once

#include "ui/kit/Metrics.h"
#include "ui/kit/Theme.h"

#include <QWidget>

// A rounded panel behind other widgets: a fill from the palette or a named colour at an opacity,
// and an optional one-pixel border. It follows palette changes because it paints from the
// current palette.
class CardFrame : public QWidget {
    Q_OBJECT

public:
    explicit CardFrame(QWidget* parent = nullptr);

    void setFill(const Theme::Tint& fill, qreal alpha = 1.0);
    // The fill as painted, before it is laid over what is behind the panel.
    QColor fillColor() const;
    void setBorder(const std::optional<Theme::Tint>& border, qreal alpha = 1.0);
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::Tint m_fill = Theme::ColorRole::controlBackground;
    qreal m_fillAlpha = 1.0;
    std::optional<Theme::Tint> m_border;
    qreal m_borderAlpha = 1.0;
    qreal m_radius = Radius::large;
};

// The opaque colour painted behind `widget`'s own content: the fills of the panels it lies in,
// laid over the background of the nearest widget that fills its own, or over its window's.
QColor backdropColor(const QWidget* widget);

// The box behind one row of a list inside a card: the secondary text colour, faintly, in a rounded
// rectangle. The caller gives it a layout with the row's padding.
class InsetBox : public CardFrame {
    Q_OBJECT

public:
    explicit InsetBox(qreal radius = Radius::small, QWidget* parent = nullptr);
};
