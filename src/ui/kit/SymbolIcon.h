#pragma once

#include "ui/kit/Theme.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QPainter;

// The symbols the views name ("folder", "terminal", "gearshape", ...), drawn with QPainter so
// they stay sharp at any size and need no image module. An unknown name draws a plain circle.
namespace SymbolIcon {

bool isKnown(const QString& name);
// Draws the symbol centred in `box` (its smaller side is the symbol's size).
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color,
           qreal weight = 1.0);
QIcon icon(const QString& name, const QColor& color, int size = 16);

} // namespace SymbolIcon

// A widget showing one symbol in a colour; its `symbol` property names it for tests.
class SymbolView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol)

public:
    explicit SymbolView(const QString& symbol = {}, int size = 16, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // None is the palette's secondary text colour.
    void setTint(const std::optional<Theme::Tint>& tint);
    void setWeight(qreal weight);

    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    std::optional<Theme::Tint> m_tint;
    qreal m_weight = 1.0;
};
