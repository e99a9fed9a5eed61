#pragma once

#include <QWidget>

// A label and its value side by side on a capsule of the window background: the label in the
// secondary text colour, the value in the primary one, as in "Skills 12".
class LabelValuePill : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString value READ value)

public:
    explicit LabelValuePill(const QString& label, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    const QString& value() const { return m_value; }
    void setValue(const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    QString m_value;
};
