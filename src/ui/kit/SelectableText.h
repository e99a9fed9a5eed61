#pragma once

#include <QTextEdit>

// Plain text from data that the user can select and copy whole, shown on at most a given number
// of lines: a long text (a path) wraps anywhere and the rest stays reachable by selecting it.
// It has no frame or background of its own and passes the mouse wheel on to the page.
class SelectableText : public QTextEdit {
    Q_OBJECT

public:
    explicit SelectableText(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setMaximumLineCount(int lines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int lineCount(int width) const;

    QString m_text;
    int m_maximumLineCount = 2;
};
