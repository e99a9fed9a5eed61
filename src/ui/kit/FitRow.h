#pragma once

#include <QWidget>

class QBoxLayout;

// A row of widgets that becomes a column when its width cannot hold them side by side; the
// widgets stay the same, only the direction changes.
class FitRow : public QWidget {
    Q_OBJECT

public:
    explicit FitRow(int spacing, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);
    bool isFolded() const { return m_folded; }

    // Asks for the row's width always, so a parent that can give it unfolds the row again.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int rowWidth() const;
    int rowHeight() const;
    int columnHeight() const;
    QList<QWidget*> shownWidgets() const;
    void fitTo(int width);

    QBoxLayout* m_layout;
    int m_spacing;
    bool m_folded = false;
};
