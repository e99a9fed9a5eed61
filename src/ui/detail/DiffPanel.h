#pragma once

#include "editing/LineDiff.h"

#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

class DataLabel;
class InsetBox;
class QVBoxLayout;

// One row of a shown diff: the gutter sign and the line, both in the row's colour, over the
// row's tint. A long line wraps, also inside a word, so a row never widens the column.
class DiffRowView : public QWidget {
    Q_OBJECT

public:
    explicit DiffRowView(QWidget* parent = nullptr);

    void setLine(const TextDiffLine& line);
    TextDiffLine::Kind kind() const { return m_kind; }
    // "+", "-" or a blank.
    QString sign() const;
    // The line as the row draws it: a blank for an empty line, so the row keeps its height.
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int signWidth() const;
    int textWidth(int rowWidth) const;
    // Lays the text out for `width`; reused while the width and the text stay.
    const QTextLayout& layoutFor(int width) const;

    TextDiffLine::Kind m_kind = TextDiffLine::Kind::unchanged;
    QString m_text;
    mutable QTextLayout m_layout;
    mutable int m_layoutWidth = -1;
};

// The changed lines of two texts: a title row naming both sides, then the diff as a tinted,
// monospaced list, or word that no line changed. Long diffs show their first 160 rows.
class DiffPanel : public QWidget {
    Q_OBJECT

public:
    explicit DiffPanel(QWidget* parent = nullptr);

    // Shows the diff of `leftBody` (the older side) against `rightBody`; the same texts again
    // keep the rows as they are.
    void setContent(const QString& title, const QString& leftTitle, const QString& rightTitle,
                    const QString& leftBody, const QString& rightBody);

    // The rows shown now, top to bottom.
    const QList<DiffRowView*>& rows() const { return m_rows; }

private:
    DataLabel* m_title;
    DataLabel* m_sides;
    DataLabel* m_noChanges;
    InsetBox* m_list;
    QVBoxLayout* m_listLayout;
    QList<DiffRowView*> m_rows;
    std::optional<std::pair<QString, QString>> m_shownBodies;
};
