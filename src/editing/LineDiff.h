#pragma once

#include "library/EnumTraits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <vector>

// One row of a line diff: a line both texts share, or one only the newer or the older has.
struct TextDiffLine {
    enum class Kind { unchanged, added, removed };

    // Made fresh for every row of every diff, so the rows of one list tell apart; never stored.
    QUuid id;
    Kind kind = Kind::unchanged;
    // The line without its line break.
    QString text;

    // The rows that lead from the older text to the newer one, in order. A replaced line shows
    // as its removed old text, then its added new text. A diff of more than 40 rows keeps only
    // its changed rows, so a long file shows what changed and not what stayed.
    static QList<TextDiffLine> lines(const QString& oldText, const QString& newText);
};

template <> struct EnumTraits<TextDiffLine::Kind> {
    static constexpr EnumName<TextDiffLine::Kind> names[] = {
        {TextDiffLine::Kind::unchanged, u"unchanged"},
        {TextDiffLine::Kind::added, u"added"},
        {TextDiffLine::Kind::removed, u"removed"},
    };
};

// The text's lines. Every line feed, carriage return, vertical tab, form feed, next-line,
// line separator and paragraph separator ends a line by itself: a carriage return and line
// feed pair leaves an empty line between them, a trailing break a final empty line, and an
// empty text is one empty line.
QStringList diffLinesOf(const QString& text);

// Longest-common-subsequence lengths of every pair of suffixes of two line lists.
class LcsTable {
public:
    LcsTable(qsizetype oldCount, qsizetype newCount);

    // The length of the longest common subsequence of the old lines from `i` and the new lines
    // from `j`; 0 <= i <= oldCount, 0 <= j <= newCount.
    int at(qsizetype i, qsizetype j) const { return m_cells[index(i, j)]; }
    void set(qsizetype i, qsizetype j, int value) { m_cells[index(i, j)] = value; }
    qsizetype oldCount() const { return m_oldCount; }
    qsizetype newCount() const { return m_newCount; }

private:
    size_t index(qsizetype i, qsizetype j) const {
        return size_t(i) * size_t(m_newCount + 1) + size_t(j);
    }

    qsizetype m_oldCount;
    qsizetype m_newCount;
    std::vector<std::int32_t> m_cells;
};

LcsTable lcsTable(const QStringList& oldLines, const QStringList& newLines);

// Every row of the diff of two line lists, unchanged rows included. Lists whose comparison
// would need a table beyond `maximumTableCells` entries are still diffed: what lies between
// the lines both share at their start and at their end is compared by a search whose memory
// grows with the square of the number of edits, which keeps as many lines but may place a
// change elsewhere among equal lines; with too many edits even for that, the middle shows as
// removed and then added as a whole.
QList<TextDiffLine> lineDiffRows(const QStringList& oldLines, const QStringList& newLines,
                                 qsizetype maximumTableCells = 4 * 1024 * 1024);
