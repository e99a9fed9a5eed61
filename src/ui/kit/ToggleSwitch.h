#pragma once

#include <QAbstractButton>

// An on/off switch: a capsule track, filled with the accent colour while on, and a round knob
// at the end that is on. It has no visible label; its accessible name says what it switches.
// Space toggles it like any checkable button.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};
