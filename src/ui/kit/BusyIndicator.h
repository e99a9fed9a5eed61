#pragma once

#include <QTimer>
#include <QWidget>

// The spinning progress indicator of work whose length is unknown: twelve spokes fading round
// a circle. It turns only while it is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    // 16 for the small indicator beside a button, 32 for the large one.
    explicit BusyIndicator(int size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    int m_step = 0;
    QTimer m_timer;
};
