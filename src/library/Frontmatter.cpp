#include "library/Frontmatter.h"

#include "library/TextUtilities.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <optional>

namespace {

const QString kDelimiter = QStringLiteral("---");

QString unquotedValue(const QString& value) {
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return value;
    QString inner = value.mid(1, value.size() - 2);
    inner.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return inner;
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

// A value is written on one line: each line break (a CR LF pair counting once) becomes a
// single space, so a value can never add a key or close the block.
QString singleLine(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (!isLineBreak(c)) {
            result.append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
            ++i;
        result.append(u' ');
    }
    return result;
}

QString renderedValue(const QString& value) {
    const QString line = singleLine(value);
    if (!line.contains(u':') && !line.contains(u'"'))
        return line;
    QString escaped = line;
    escaped.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// Leading white space (tab and space separators), the measure of a line's indentation.
qsizetype indentation(QStringView line) {
    qsizetype count = 0;
    while (count < line.size() &&
           (line[count] == u'\t' || line[count].category() == QChar::Separator_Space))
        ++count;
    return count;
}

bool isBlank(QStringView line) {
    return indentation(line) == line.size();
}

struct BlockScalarHeader {
    bool folded = false;
    QChar chomping; // '-' strips the final line breaks, '+' keeps them all, none keeps one
};

// `|`, `>`, `|-`, `>-`, `|+` or `>+`: the value continues on the indented lines below.
std::optional<BlockScalarHeader> blockScalarHeader(QStringView value) {
    if (value.isEmpty() || value.size() > 2 || (value[0] != u'|' && value[0] != u'>'))
        return std::nullopt;
    if (value.size() == 2 && value[1] != u'-' && value[1] != u'+')
        return std::nullopt;
    return BlockScalarHeader{value[0] == u'>', value.size() == 2 ? value[1] : QChar()};
}

// The index after the last line that continues the entry on line `first`: every following
// line that is blank or indented deeper than it.
qsizetype continuationEnd(const QStringList& lines, qsizetype first, qsizetype end) {
    const qsizetype keyIndentation = indentation(lines[first]);
    qsizetype next = first + 1;
    while (next < end && (isBlank(lines[next]) || indentation(lines[next]) > keyIndentation))
        ++next;
    return next;
}

// The text of a block scalar from its continuation lines: kept line by line for `|`, folded
// into one line per paragraph for `>`, with the final line breaks chomped as the header says.
QString blockScalarText(BlockScalarHeader header, const QStringList& lines) {
    qsizetype contentIndentation = -1;
    QStringList content;
    for (const QString& line : lines) {
        if (isBlank(line)) {
            content.append(QString());
            continue;
        }
        if (contentIndentation < 0)
            contentIndentation = indentation(line);
        content.append(line.mid(std::min(contentIndentation, indentation(line))));
    }

    qsizetype trailingBlank = 0;
    while (trailingBlank < content.size() && content[content.size() - 1 - trailingBlank].isEmpty())
        ++trailingBlank;
    content.resize(content.size() - trailingBlank);

    QString text;
    if (!header.folded) {
        text = content.join(u'\n');
    } else {
        qsizetype blankRun = 0;
        bool first = true;
        bool previousMoreIndented = false;
        for (const QString& line : std::as_const(content)) {
            if (line.isEmpty()) {
                ++blankRun;
                continue;
            }
            const bool moreIndented = indentation(line) > 0;
            if (first)
                text += QString(blankRun, u'\n');
            else if (blankRun == 0 && !moreIndented && !previousMoreIndented)
                text += u' ';
            else
                text += QString(blankRun + (moreIndented || previousMoreIndented ? 1 : 0), u'\n');
            text += line;
            first = false;
            previousMoreIndented = moreIndented;
            blankRun = 0;
        }
    }

    if (header.chomping == u'-' || content.isEmpty())
        return text;
    if (header.chomping == u'+')
        return text + QString(1 + trailingBlank, u'\n');
    return text + u'\n';
}

int keyRank(const QString& key) {
    if (key == u"name")
        return 0;
    if (key == u"description")
        return 1;
    return 2;
}

} // namespace

ParsedDocument parseFrontmatter(const QString& text) {
    QString normalized = text;
    if (normalized.contains(u'\r'))
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    // The lines up to the closing delimiter; the body is the text after it, left unsplit.
    QStringList lines;
    qsizetype bodyStart = -1;
    for (qsizetype start = 0;;) {
        const qsizetype newline = normalized.indexOf(u'\n', start);
        const QStringView line =
            QStringView(normalized)
                .mid(start, newline < 0 ? normalized.size() - start : newline - start);
        if (lines.isEmpty() && line != kDelimiter)
            return {{}, normalized};
        if (!lines.isEmpty() && line == kDelimiter) {
            bodyStart = newline < 0 ? normalized.size() : newline + 1;
            break;
        }
        lines.append(line.toString());
        if (newline < 0)
            break;
        start = newline + 1;
    }
    if (bodyStart < 0)
        return {{}, normalized};
    const qsizetype closing = lines.size();

    ParsedDocument document;
    for (qsizetype i = 1; i < closing; ++i) {
        const QString line = trimmedWhitespace(lines[i]);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = trimmedWhitespace(QStringView(line).left(colon));
        const QString value = trimmedWhitespace(QStringView(line).mid(colon + 1));
        if (const auto header = blockScalarHeader(value)) {
            const qsizetype end = continuationEnd(lines, i, closing);
            document.frontmatter.insert(key,
                                        blockScalarText(*header, lines.mid(i + 1, end - i - 1)));
            i = end - 1;
            continue;
        }
        document.frontmatter.insert(key, unquotedValue(value));
    }
    document.body = normalized.mid(bodyStart);
    return document;
}

bool frontmatterKeyOrder(const QString& first, const QString& second) {
    const int firstRank = keyRank(first);
    const int secondRank = keyRank(second);
    if (firstRank != secondRank)
        return firstRank < secondRank;
    return codePointLess(first, second);
}

QString renderFrontmatter(const FrontmatterMap& frontmatter, const QString& body) {
    if (frontmatter.isEmpty())
        return body;

    QStringList keys = frontmatter.keys();
    std::sort(keys.begin(), keys.end(), frontmatterKeyOrder);

    QString document = kDelimiter + u'\n';
    for (const QString& key : keys)
        document += key + QStringLiteral(": ") + renderedValue(frontmatter.value(key)) + u'\n';
    document += kDelimiter + u'\n';
    document += body;
    return document;
}

namespace {

// One line of a document with the line break that ends it ("\n", "\r\n" or none at the end).
struct RawLine {
    QString content;
    QString ending;
};

QList<RawLine> rawLines(const QString& text) {
    QList<RawLine> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype newline = text.indexOf(u'\n', start);
        if (newline < 0) {
            lines.append({text.mid(start), QString()});
            return lines;
        }
        const bool crlf = newline > start && text[newline - 1] == u'\r';
        const qsizetype contentEnd = crlf ? newline - 1 : newline;
        lines.append({text.mid(start, contentEnd - start),
                      crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        start = newline + 1;
    }
}

// The key of a line that starts an entry at the block's top level, or none.
std::optional<QString> topLevelKey(const QString& line) {
    if (line.isEmpty() || indentation(line) > 0 || line.startsWith(u'#'))
        return std::nullopt;
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    return trimmedWhitespace(QStringView(line).left(colon));
}

bool isListItem(const QString& line) {
    return line == u"-" || line.startsWith(QStringLiteral("- "));
}

// The index after the last line that belongs to the top-level entry on line `first`: indented
// lines and list items below it, with the blank lines between them (not those after them).
qsizetype entryEnd(const QList<RawLine>& lines, qsizetype first, qsizetype end) {
    qsizetype last = first;
    for (qsizetype next = first + 1; next < end; ++next) {
        const QString& line = lines[next].content;
        if (isBlank(line))
            continue;
        if (indentation(line) == 0 && !isListItem(line))
            break;
        last = next;
    }
    return last + 1;
}

} // namespace

QString updateFrontmatter(const QString& document, const FrontmatterMap& changes,
                          const QString& body) {
    const QList<RawLine> lines = rawLines(document);
    qsizetype closing = -1;
    if (lines.first().content == kDelimiter) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].content == kDelimiter) {
                closing = i;
                break;
            }
        }
    }
    if (closing < 0)
        return renderFrontmatter(changes, body);

    const QString lineEnding = lines.first().ending;
    auto renderedLine = [&](const QString& key, const QString& ending) {
        return key + QStringLiteral(": ") + renderedValue(changes.value(key)) + ending;
    };

    // Each block line is kept, dropped (a changed entry seen before) or replaced; changed keys
    // without an entry are inserted after the entry of the key written before them.
    QStringList output(closing, QString());
    QHash<QString, qsizetype> entryLastLine;
    for (qsizetype i = 1; i < closing;) {
        const std::optional<QString> key = topLevelKey(lines[i].content);
        if (!key || !changes.contains(*key)) {
            output[i] = lines[i].content + lines[i].ending;
            ++i;
            continue;
        }
        const qsizetype end = entryEnd(lines, i, closing);
        if (!entryLastLine.contains(*key)) {
            output[i] = renderedLine(*key, lines[i].ending);
            entryLastLine.insert(*key, i);
        }
        i = end;
    }

    QStringList keys = changes.keys();
    std::sort(keys.begin(), keys.end(), frontmatterKeyOrder);
    QHash<qsizetype, QString> insertedAfter;
    qsizetype previous = 0;
    for (const QString& key : std::as_const(keys)) {
        if (entryLastLine.contains(key)) {
            previous = entryLastLine.value(key);
            continue;
        }
        insertedAfter[previous] += renderedLine(key, lineEnding);
    }

    QString result = lines.first().content + lines.first().ending + insertedAfter.value(0);
    for (qsizetype i = 1; i < closing; ++i)
        result += output[i] + insertedAfter.value(i);
    result += lines[closing].content;
    const bool closingEndsDocument = closing == lines.size() - 1;
    result += closingEndsDocument && !body.isEmpty() ? lineEnding : lines[closing].ending;
    return result + body;
}

QString slugify(const QString& name) {
    const QString lowered = name.toLower();
    QString slug;
    slug.reserve(lowered.size());
    bool lastWasSeparator = false;
    forEachScalar(lowered, [&](char32_t scalar) {
        if (QChar::isLetter(scalar) || QChar::isMark(scalar) || QChar::isNumber(scalar)) {
            appendScalar(slug, scalar);
            lastWasSeparator = false;
        } else if (!lastWasSeparator) {
            slug.append(u'-');
            lastWasSeparator = true;
        }
    });
    qsizetype begin = 0;
    qsizetype end = slug.size();
    while (begin < end && slug[begin] == u'-')
        ++begin;
    while (end > begin && slug[end - 1] == u'-')
        --end;
    slug = slug.mid(begin, end - begin);
    return slug.isEmpty() ? QStringLiteral("untitled-skill") : slug;
}

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
