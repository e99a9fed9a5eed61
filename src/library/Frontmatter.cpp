#include "library/Frontmatter.h"

#include "library/Sha256.h"
#include "library/TextUtilities.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace {

const QString kDelimiter = QStringLiteral("---");
constexpr qsizetype kBlockIndentation = 2;

// The part of `text` from `start` on, `length` long, sharing the text's memory instead of
// copying it: a scan holds every document's text at once, and the body and most values are parts
// of it.
QString sharedPart(const QString& text, qsizetype start, qsizetype length) {
    if (length == 0 || length == text.size())
        return text.mid(start, length);
    QString::DataPointer part = text.data_ptr();
    part.ptr += start;
    part.size = length;
    return QString(std::move(part));
}

// The viewed part of `text`, sharing its memory.
QString sharedPart(const QString& text, QStringView part) {
    return sharedPart(text, part.constData() - text.constData(), part.size());
}

// A double-quoted value without its quotes, `\\` and `\"` read as the characters they stand
// for; any other backslash stays, as in files written before the writer escaped backslashes.
// `value` views a part of `text`, whose memory a value without escapes shares.
QString unquotedValue(const QString& text, QStringView value) {
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return sharedPart(text, value);
    const QStringView quoted = value.mid(1, value.size() - 2);
    if (!quoted.contains(u'\\'))
        return sharedPart(text, quoted);
    QString inner;
    inner.reserve(quoted.size());
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == u'\\' && i + 1 < quoted.size() &&
            (quoted[i + 1] == u'\\' || quoted[i + 1] == u'"'))
            ++i;
        inner.append(quoted[i]);
    }
    return inner;
}

// A character a YAML file may hold as it is. The others (control characters, a lone
// surrogate, the byte-order mark and U+FFFE, U+FFFF) make agent tools reject the whole file.
bool isStorableInYaml(QChar c) {
    const char16_t unit = c.unicode();
    if (unit == u'\t')
        return true;
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
        return false;
    return unit != 0xFEFF && unit != 0xFFFE && unit != 0xFFFF;
}

// The value as a YAML file can hold it: each line break (a CR LF pair counting once) becomes
// a line feed, as YAML itself reads them, and characters it cannot hold are left out.
QString storableValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            result.append(u'\n');
        } else if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            result.append(c);
            result.append(value[++i]);
        } else if (!c.isSurrogate() && isStorableInYaml(c)) {
            result.append(c);
        }
    }
    return result;
}

// The white space the reader trims from a value's ends and counts as indentation.
bool isValueWhitespace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Words a YAML reader takes for null, a boolean or a merge key instead of text, in YAML 1.1
// (which also reads yes, no, on, off, y and n) as well as 1.2.
bool isReservedWord(QStringView value) {
    static constexpr std::array<QStringView, 12> words{
        u"~", u"null", u"true", u"false", u"yes", u"no", u"on", u"off", u"y", u"n", u"<<", u"="};
    return std::any_of(words.begin(), words.end(), [&](QStringView word) {
        return value.compare(word, Qt::CaseInsensitive) == 0;
    });
}

// Text a YAML reader may take for a number or a date: an optional sign, a digit (or a dot
// and a digit), and nothing but the digits, letters and marks of numbers in any base, or
// infinity or not-a-number. Some plain text is caught too; quoting it does no harm.
bool mayReadAsNumber(QStringView value) {
    if (value.startsWith(u'+') || value.startsWith(u'-'))
        value = value.mid(1);
    if (value.compare(u".inf", Qt::CaseInsensitive) == 0 ||
        value.compare(u".nan", Qt::CaseInsensitive) == 0)
        return true;
    const QStringView first = value.startsWith(u'.') ? value.mid(1) : value;
    if (first.isEmpty() || !isAsciiDigit(first[0]))
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
               QStringView(u"xXoO_.+-").contains(c);
    });
}

// True when YAML reads the single-line value, written bare, as this same text and the reader
// does too: no indicator first, no white space at the ends, nothing that starts a comment
// or a nested key, and no word or number YAML gives another type.
bool isPlainSafe(const QString& value) {
    if (value.isEmpty() || isValueWhitespace(value.front()) || isValueWhitespace(value.back()))
        return false;
    if (QStringView(u"-?:,[]{}#&*!|>'\"%@`").contains(value.front()))
        return false;
    if (value.contains(u':') || value.contains(u'"') || value.contains(u'\t') ||
        value.contains(QStringLiteral(" #")))
        return false;
    return !isReservedWord(value) && !mayReadAsNumber(value);
}

QString doubleQuoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    escaped.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// One key and its value, each line ended by `ending`.
struct RenderedEntry {
    QString text;
    bool isBlock = false; // a block scalar, which takes in the blank lines that follow it
};

// A value with line breaks becomes a literal block: its lines indented below the key, so no
// line can start a key or close the frontmatter. The header keeps the final line breaks
// exactly, and names the indentation when the first line with text starts with white space,
// which YAML would otherwise take for more indentation.
RenderedEntry renderedBlock(const QString& key, const QString& value, const QString& ending) {
    qsizetype finalBreaks = 0;
    while (finalBreaks < value.size() && value[value.size() - 1 - finalBreaks] == u'\n')
        ++finalBreaks;
    const QString content = value.chopped(finalBreaks);
    QChar chomping;
    qsizetype keptEmptyLines = 0;
    if (content.isEmpty()) {
        chomping = u'+';
        keptEmptyLines = finalBreaks;
    } else if (finalBreaks == 0) {
        chomping = u'-';
    } else if (finalBreaks > 1) {
        chomping = u'+';
        keptEmptyLines = finalBreaks - 1;
    }

    const QStringList lines = content.isEmpty() ? QStringList() : content.split(u'\n');
    const auto firstWithText = std::find_if(lines.begin(), lines.end(),
                                            [](const QString& line) { return !line.isEmpty(); });
    QString header = QStringLiteral("|");
    if (firstWithText != lines.end() && isValueWhitespace(firstWithText->front()))
        header += QString::number(kBlockIndentation);
    if (!chomping.isNull())
        header += chomping;

    QString text = key + QStringLiteral(": ") + header + ending;
    for (const QString& line : lines)
        text += (line.isEmpty() ? QString() : QString(kBlockIndentation, u' ') + line) + ending;
    for (qsizetype i = 0; i < keptEmptyLines; ++i)
        text += ending;
    return {text, true};
}

RenderedEntry renderedEntry(const QString& key, const QString& rawValue, const QString& ending) {
    const QString value = storableValue(rawValue);
    if (value.contains(u'\n'))
        return renderedBlock(key, value, ending);
    return {key + QStringLiteral(": ") + (isPlainSafe(value) ? value : doubleQuoted(value)) +
                ending,
            false};
}

// Leading white space (tab and space separators), the measure of a line's indentation.
qsizetype indentation(QStringView line) {
    qsizetype count = 0;
    while (count < line.size() && isValueWhitespace(line[count]))
        ++count;
    return count;
}

bool isBlank(QStringView line) {
    return indentation(line) == line.size();
}

struct BlockScalarHeader {
    bool folded = false;
    QChar chomping;      // '-' strips the final line breaks, '+' keeps them all, none keeps one
    int indentation = 0; // the content's indentation below the key's; 0: from its first line
};

// `|` or `>`, then at most one chomping sign (`-` or `+`) and one indentation digit, in either
// order: the value continues on the indented lines below.
std::optional<BlockScalarHeader> blockScalarHeader(QStringView value) {
    if (value.isEmpty() || value.size() > 3 || (value[0] != u'|' && value[0] != u'>'))
        return std::nullopt;
    BlockScalarHeader header;
    header.folded = value[0] == u'>';
    for (const QChar c : value.mid(1)) {
        if ((c == u'-' || c == u'+') && header.chomping.isNull())
            header.chomping = c;
        else if (c >= u'1' && c <= u'9' && header.indentation == 0)
            header.indentation = c.digitValue();
        else
            return std::nullopt;
    }
    return header;
}

// The index after the last line that continues the entry on line `first`: every following
// line that is blank or indented deeper than it.
qsizetype continuationEnd(const QList<QStringView>& lines, qsizetype first, qsizetype end) {
    const qsizetype keyIndentation = indentation(lines[first]);
    qsizetype next = first + 1;
    while (next < end && (isBlank(lines[next]) || indentation(lines[next]) > keyIndentation))
        ++next;
    return next;
}

// The text of a block scalar from its continuation lines: kept line by line for `|`, folded
// into one line per paragraph for `>`, with the final line breaks chomped as the header says.
// `keyIndentation` is the indentation of the key's own line.
QString blockScalarText(BlockScalarHeader header, QList<QStringView> lines,
                        qsizetype keyIndentation) {
    qsizetype contentIndentation =
        header.indentation > 0 ? keyIndentation + header.indentation : -1;
    QStringList content;
    for (const QStringView line : lines) {
        const qsizetype lineIndentation = indentation(line);
        // White space up to the content's indentation makes an empty line; beyond it, text.
        if (lineIndentation == line.size() &&
            (contentIndentation < 0 || lineIndentation <= contentIndentation)) {
            content.append(QString());
            continue;
        }
        if (contentIndentation < 0)
            contentIndentation = lineIndentation;
        content.append(line.mid(std::min(contentIndentation, lineIndentation)).toString());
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

    if (header.chomping == u'+')
        return text + QString(trailingBlank + (content.isEmpty() ? 0 : 1), u'\n');
    if (header.chomping == u'-' || content.isEmpty())
        return text;
    return text + u'\n';
}

// The text without the white space isValueWhitespace names at either end.
QStringView trimmedValueView(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isValueWhitespace(text[begin]))
        ++begin;
    while (end > begin && isValueWhitespace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The key as text. The keys most documents have are static text, so the many documents of a
// scan do not each hold a copy.
QString keyText(QStringView key) {
    static constexpr std::array<QStringView, 10> commonKeys{
        u"name",     u"description",   u"license", u"version",       u"allowed-tools",
        u"metadata", u"compatibility", u"model",   u"argument-hint", u"author"};
    for (const QStringView common : commonKeys) {
        if (key == common)
            return QString::fromRawData(common.constData(), common.size());
    }
    return key.toString();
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
    QList<QStringView> lines;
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
        lines.append(line);
        if (newline < 0)
            break;
        start = newline + 1;
    }
    if (bodyStart < 0)
        return {{}, normalized};
    const qsizetype closing = lines.size();

    ParsedDocument document;
    for (qsizetype i = 1; i < closing; ++i) {
        const QStringView line = trimmedValueView(lines[i]);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = keyText(trimmedValueView(line.left(colon)));
        const QStringView value = trimmedValueView(line.mid(colon + 1));
        if (const auto header = blockScalarHeader(value)) {
            const qsizetype end = continuationEnd(lines, i, closing);
            document.frontmatter.insert(key, blockScalarText(*header, lines.mid(i + 1, end - i - 1),
                                                             indentation(lines[i])));
            i = end - 1;
            continue;
        }
        document.frontmatter.insert(key, unquotedValue(normalized, value));
    }
    document.body = sharedPart(normalized, bodyStart, normalized.size() - bodyStart);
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
        document += renderedEntry(key, frontmatter.value(key), QStringLiteral("\n")).text;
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

    // Each line of the block is kept, or belongs to a changed entry: its first line is replaced
    // by the entry in the writer's form, the rest (and a repeated entry) dropped. Changed keys
    // without an entry are inserted after the entry of the key written before them.
    QList<bool> kept(closing, false);
    QList<RenderedEntry> replaced(closing);
    QHash<QString, qsizetype> entryLine;
    for (qsizetype i = 1; i < closing;) {
        const std::optional<QString> key = topLevelKey(lines[i].content);
        if (!key || !changes.contains(*key)) {
            kept[i] = true;
            ++i;
            continue;
        }
        const qsizetype end = entryEnd(lines, i, closing);
        if (!entryLine.contains(*key)) {
            replaced[i] = renderedEntry(*key, changes.value(*key), lines[i].ending);
            entryLine.insert(*key, i);
        }
        i = end;
    }

    QStringList keys = changes.keys();
    std::sort(keys.begin(), keys.end(), frontmatterKeyOrder);
    QHash<qsizetype, QList<RenderedEntry>> insertedAfter;
    qsizetype previous = 0;
    for (const QString& key : std::as_const(keys)) {
        if (entryLine.contains(key)) {
            previous = entryLine.value(key);
            continue;
        }
        insertedAfter[previous].append(renderedEntry(key, changes.value(key), lineEnding));
    }

    QString result = lines.first().content + lines.first().ending;
    bool afterBlock = false;
    auto append = [&](const RenderedEntry& entry) {
        if (entry.text.isEmpty())
            return;
        result += entry.text;
        afterBlock = entry.isBlock;
    };
    for (qsizetype i = 0; i < closing; ++i) {
        if (kept[i]) {
            // Blank lines right after a block value would become part of it.
            if (afterBlock && isBlank(lines[i].content))
                continue;
            result += lines[i].content + lines[i].ending;
            afterBlock = false;
        } else if (i > 0) {
            append(replaced[i]);
        }
        for (const RenderedEntry& inserted : insertedAfter.value(i))
            append(inserted);
    }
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
    return Sha256::hexDigest(text.toUtf8());
}
