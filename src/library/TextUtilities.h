#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Trims the tab and the Unicode space separators (category Zs) at both ends; line breaks
// stay. QString::trimmed() also strips line breaks, which frontmatter lines must keep.
QString trimmedWhitespace(QStringView text);

// Trims white space and line breaks (tab, Z*, U+000A to U+000D, U+0085), the rule for
// names, descriptions and queries typed by the user.
QString trimmedWhitespaceAndNewlines(const QString& text);

// True for the characters that end a line: LF, CR, NEL, and the line and paragraph separators.
bool isLineBreak(QChar c);

// The text on one line: each run of line breaks becomes one space.
QString singleLine(const QString& text);

// The bytes as UTF-8 text, a byte-order mark included; none when they are not valid UTF-8.
// QString::fromUtf8 would put U+FFFD in place of bad bytes instead.
std::optional<QString> decodedUtf8(QByteArrayView bytes);

// Calls `visit(char32_t)` for each Unicode scalar of the text; a lone surrogate arrives as
// U+FFFD.
template <typename Visit> void forEachScalar(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1]));
            ++i;
        } else if (unit.isSurrogate()) {
            visit(char32_t(0xFFFD));
        } else {
            visit(char32_t(unit.unicode()));
        }
    }
}

// Appends one scalar to the text.
void appendScalar(QString& text, char32_t scalar);

// Orders by Unicode scalar value. QString's own operators compare UTF-16 units, which puts
// characters outside the Basic Multilingual Plane before U+E000..U+FFFF.
int compareCodePoints(QStringView a, QStringView b);
inline bool codePointLess(QStringView a, QStringView b) {
    return compareCodePoints(a, b) < 0;
}
