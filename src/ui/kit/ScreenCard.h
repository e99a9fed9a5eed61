#pragma once

#include "ui/kit/CardFrame.h"
#include "ui/kit/Metrics.h"

class QVBoxLayout;

// A card of a secondary screen: its content 18 in from a rounded panel in the control
// background, with a faint separator-coloured border when `bordered`.
class ScreenCard : public CardFrame {
    Q_OBJECT

public:
    explicit ScreenCard(bool bordered, int spacing = Spacing::l, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
};
