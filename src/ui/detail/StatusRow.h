#pragma once

#include "ui/kit/CardFrame.h"

#include <optional>

class DataLabel;
class SymbolView;

// How a checked point came out: a green check, an orange warning sign or a red stop sign.
enum class StatusLevel { positive, warning, issue };

QString statusSymbol(StatusLevel level);
Theme::NamedColor statusColor(StatusLevel level);

// One checked point in an inset box: its status symbol, its title with the points it earned
// when it earns points, and a sentence under them.
class StatusRow : public InsetBox {
    Q_OBJECT

public:
    explicit StatusRow(QWidget* parent = nullptr);

    void display(StatusLevel level, const QString& title, const QString& detail,
                 std::optional<int> points);

private:
    SymbolView* m_symbol;
    DataLabel* m_title;
    DataLabel* m_points;
    DataLabel* m_detail;
};
