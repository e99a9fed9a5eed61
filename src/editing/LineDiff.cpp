#include "editing/LineDiff.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many rows a diff shows only what changed.
constexpr qsizetype kLongestDiffWithUnchangedRows = 40;

bool isLineBreak(QChar character) {
    switch (character.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The lines as numbers, equal texts as equal numbers, so the table compares integers.
struct NumberedLines {
    std::vector<int> oldLines;
    std::vector<int> newLines;
};

NumberedLines numbered(const QStringList& oldLines, const QStringList& newLines) {
    QHash<QString, int> numbers;
    const auto numberOf = [&numbers](const QString& line) {
        auto found = numbers.find(line);
        if (found == numbers.end())
            found = numbers.insert(line, int(numbers.size()));
        return *found;
    };
    NumberedLines result;
    result.oldLines.reserve(size_t(oldLines.size()));
    for (const QString& line : oldLines)
        result.oldLines.push_back(numberOf(line));
    result.newLines.reserve(size_t(newLines.size()));
    for (const QString& line : newLines)
        result.newLines.push_back(numberOf(line));
    return result;
}

// One stretch of each side: [oldBegin, oldEnd) of the old lines, [newBegin, newEnd) of the new.
struct Stretch {
    qsizetype oldBegin;
    qsizetype oldEnd;
    qsizetype newBegin;
    qsizetype newEnd;

    qsizetype oldCount() const { return oldEnd - oldBegin; }
    qsizetype newCount() const { return newEnd - newBegin; }
    qsizetype tableCells() const { return (oldCount() + 1) * (newCount() + 1); }
};

LcsTable tableOf(const NumberedLines& lines, const Stretch& stretch) {
    LcsTable table(stretch.oldCount(), stretch.newCount());
    for (qsizetype i = stretch.oldCount() - 1; i >= 0; --i) {
        const int oldLine = lines.oldLines[size_t(stretch.oldBegin + i)];
        for (qsizetype j = stretch.newCount() - 1; j >= 0; --j) {
            if (oldLine == lines.newLines[size_t(stretch.newBegin + j)])
                table.set(i, j, table.at(i + 1, j + 1) + 1);
            else
                table.set(i, j, std::max(table.at(i + 1, j), table.at(i, j + 1)));
        }
    }
    return table;
}

void append(QList<TextDiffLine>& rows, TextDiffLine::Kind kind, const QString& text) {
    rows.append(TextDiffLine{QUuid::createUuid(), kind, text});
}

// Walks the stretch from its start: a shared line is kept, else the side whose step keeps the
// longer common rest goes first, removals on a tie.
void walk(QList<TextDiffLine>& rows, const QStringList& oldLines, const QStringList& newLines,
          const NumberedLines& numbers, const Stretch& stretch) {
    const LcsTable table = tableOf(numbers, stretch);
    const qsizetype n = stretch.oldCount();
    const qsizetype m = stretch.newCount();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n) {
        const qsizetype oldIndex = stretch.oldBegin + i;
        const qsizetype newIndex = stretch.newBegin + j;
        if (j < m && numbers.oldLines[size_t(oldIndex)] == numbers.newLines[size_t(newIndex)]) {
            append(rows, TextDiffLine::Kind::unchanged, oldLines.at(oldIndex));
            ++i;
            ++j;
        } else if (j < m && table.at(i + 1, j) < table.at(i, j + 1)) {
            append(rows, TextDiffLine::Kind::added, newLines.at(newIndex));
            ++j;
        } else {
            append(rows, TextDiffLine::Kind::removed, oldLines.at(oldIndex));
            ++i;
        }
    }
    for (; j < m; ++j)
        append(rows, TextDiffLine::Kind::added, newLines.at(stretch.newBegin + j));
}

// The shortest edit script of the stretch by the greedy forward search over diagonals, for
// stretches too large for a table: memory grows with the square of the number of edits, not
// with the product of the line counts. None when more than `maximumEdits` edits are needed.
std::optional<QList<TextDiffLine>> shortestEdit(const QStringList& oldLines,
                                                const QStringList& newLines,
                                                const NumberedLines& numbers,
                                                const Stretch& stretch, qsizetype maximumEdits) {
    const qsizetype n = stretch.oldCount();
    const qsizetype m = stretch.newCount();
    const auto oldAt = [&](qsizetype x) { return numbers.oldLines[size_t(stretch.oldBegin + x)]; };
    const auto newAt = [&](qsizetype y) { return numbers.newLines[size_t(stretch.newBegin + y)]; };
    // furthest[d][k + d]: how far along the old lines diagonal k reaches with d edits.
    std::vector<std::vector<qsizetype>> furthest;
    const qsizetype limit = std::min(maximumEdits, n + m);
    qsizetype edits = -1;
    for (qsizetype d = 0; d <= limit && edits < 0; ++d) {
        std::vector<qsizetype> reach(size_t(2 * d + 1));
        const std::vector<qsizetype>* previous = d > 0 ? &furthest.back() : nullptr;
        const auto before = [&](qsizetype k) { return (*previous)[size_t(k + d - 1)]; };
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = 0;
            if (d == 0)
                x = 0;
            else if (k == -d || (k != d && before(k - 1) < before(k + 1)))
                x = before(k + 1);
            else
                x = before(k - 1) + 1;
            qsizetype y = x - k;
            while (x < n && y < m && oldAt(x) == newAt(y)) {
                ++x;
                ++y;
            }
            reach[size_t(k + d)] = x;
            if (x >= n && y >= m)
                edits = d;
        }
        furthest.push_back(std::move(reach));
    }
    if (edits < 0)
        return std::nullopt;

    // Back from the end, one edit and the shared lines before it at a time.
    QList<TextDiffLine> reversed;
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = edits; d > 0; --d) {
        const std::vector<qsizetype>& previous = furthest[size_t(d - 1)];
        const auto before = [&](qsizetype k) { return previous[size_t(k + d - 1)]; };
        const qsizetype k = x - y;
        const bool added = k == -d || (k != d && before(k - 1) < before(k + 1));
        const qsizetype previousK = added ? k + 1 : k - 1;
        const qsizetype previousX = before(previousK);
        const qsizetype previousY = previousX - previousK;
        const qsizetype editX = added ? previousX : previousX + 1;
        while (x > editX) {
            --x;
            --y;
            append(reversed, TextDiffLine::Kind::unchanged, oldLines.at(stretch.oldBegin + x));
        }
        if (added)
            append(reversed, TextDiffLine::Kind::added, newLines.at(stretch.newBegin + previousY));
        else
            append(reversed, TextDiffLine::Kind::removed,
                   oldLines.at(stretch.oldBegin + previousX));
        x = previousX;
        y = previousY;
    }
    while (x > 0) {
        --x;
        append(reversed, TextDiffLine::Kind::unchanged, oldLines.at(stretch.oldBegin + x));
    }
    std::reverse(reversed.begin(), reversed.end());

    // Each run of changes reads as the table's walk shows a replacement: removals first.
    QList<TextDiffLine> rows;
    rows.reserve(reversed.size());
    for (qsizetype start = 0; start < reversed.size();) {
        if (reversed.at(start).kind == TextDiffLine::Kind::unchanged) {
            rows.append(reversed.at(start++));
            continue;
        }
        qsizetype end = start;
        while (end < reversed.size() && reversed.at(end).kind != TextDiffLine::Kind::unchanged)
            ++end;
        for (TextDiffLine::Kind kind : {TextDiffLine::Kind::removed, TextDiffLine::Kind::added}) {
            for (qsizetype i = start; i < end; ++i) {
                if (reversed.at(i).kind == kind)
                    rows.append(reversed.at(i));
            }
        }
        start = end;
    }
    return rows;
}

} // namespace

QStringList diffLinesOf(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

LcsTable::LcsTable(qsizetype oldCount, qsizetype newCount)
    : m_oldCount(oldCount)
    , m_newCount(newCount)
    , m_cells(size_t(oldCount + 1) * size_t(newCount + 1), 0) {}

LcsTable lcsTable(const QStringList& oldLines, const QStringList& newLines) {
    return tableOf(numbered(oldLines, newLines), {0, oldLines.size(), 0, newLines.size()});
}

QList<TextDiffLine> lineDiffRows(const QStringList& oldLines, const QStringList& newLines,
                                 qsizetype maximumTableCells) {
    const NumberedLines numbers = numbered(oldLines, newLines);
    const qsizetype n = oldLines.size();
    const qsizetype m = newLines.size();
    QList<TextDiffLine> rows;

    // The walk keeps a shared start line by line whatever the table says, so leaving the shared
    // start out of the table changes no row.
    qsizetype prefix = 0;
    while (prefix < n && prefix < m &&
           numbers.oldLines[size_t(prefix)] == numbers.newLines[size_t(prefix)])
        ++prefix;
    for (qsizetype i = 0; i < prefix; ++i)
        append(rows, TextDiffLine::Kind::unchanged, oldLines.at(i));
    const Stretch rest{prefix, n, prefix, m};
    if (rest.tableCells() <= maximumTableCells) {
        walk(rows, oldLines, newLines, numbers, rest);
        return rows;
    }

    // Too large to compare whole: the shared end stays too, and only the middle is compared.
    qsizetype suffix = 0;
    while (suffix < rest.oldCount() && suffix < rest.newCount() &&
           numbers.oldLines[size_t(n - 1 - suffix)] == numbers.newLines[size_t(m - 1 - suffix)])
        ++suffix;
    const Stretch middle{prefix, n - suffix, prefix, m - suffix};
    if (middle.tableCells() <= maximumTableCells) {
        walk(rows, oldLines, newLines, numbers, middle);
    } else if (const std::optional<QList<TextDiffLine>> edited =
                   shortestEdit(oldLines, newLines, numbers, middle,
                                qsizetype(std::sqrt(double(maximumTableCells))) - 1)) {
        rows.append(*edited);
    } else {
        for (qsizetype i = middle.oldBegin; i < middle.oldEnd; ++i)
            append(rows, TextDiffLine::Kind::removed, oldLines.at(i));
        for (qsizetype j = middle.newBegin; j < middle.newEnd; ++j)
            append(rows, TextDiffLine::Kind::added, newLines.at(j));
    }
    for (qsizetype i = n - suffix; i < n; ++i)
        append(rows, TextDiffLine::Kind::unchanged, oldLines.at(i));
    return rows;
}

QList<TextDiffLine> TextDiffLine::lines(const QString& oldText, const QString& newText) {
    QList<TextDiffLine> rows = lineDiffRows(diffLinesOf(oldText), diffLinesOf(newText));
    if (rows.size() > kLongestDiffWithUnchangedRows)
        rows.removeIf([](const TextDiffLine& row) { return row.kind == Kind::unchanged; });
    return rows;
}
