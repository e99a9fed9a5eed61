#include "library/Frontmatter.h"

#include "library/TextUtilities.h"

#include <QCryptographicHash>

#include <algorithm>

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
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    const QStringList lines = normalized.split(u'\n');
    if (lines.first() != kDelimiter)
        return {{}, normalized};

    qsizetype closing = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == kDelimiter) {
            closing = i;
            break;
        }
    }
    if (closing < 0)
        return {{}, normalized};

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
        document.frontmatter.insert(key, unquotedValue(value));
    }
    document.body = lines.mid(closing + 1).join(u'\n');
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
