#include "library/TextUtilities.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

bool isFrontmatterWhitespace(char32_t scalar) {
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

} // namespace

QString trimmedWhitespace(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The whitespace set lies entirely in the Basic Multilingual Plane, so UTF-16 units do.
    while (begin < end && isFrontmatterWhitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && isFrontmatterWhitespace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString trimmedWhitespaceAndNewlines(const QString& text) {
    return text.trimmed();
}

std::optional<QString> decodedUtf8(QByteArrayView bytes) {
    // A leading byte-order mark stays in the text, as every other byte does.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void appendScalar(QString& text, char32_t scalar) {
    if (QChar::requiresSurrogates(scalar)) {
        text.append(QChar::highSurrogate(scalar));
        text.append(QChar::lowSurrogate(scalar));
    } else {
        text.append(QChar(static_cast<char16_t>(scalar)));
    }
}

int compareCodePoints(QStringView a, QStringView b) {
    // UTF-16 units order like scalars except that surrogates (U+D800..U+DFFF) must rank
    // above U+E000..U+FFFF; shifting those two ranges fixes the order without decoding.
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t l = a[i].unicode();
        char16_t r = b[i].unicode();
        if (l == r)
            continue;
        auto rank = [](char16_t unit) -> int {
            if (unit >= 0xD800 && unit <= 0xDFFF)
                return unit + 0x2000;
            if (unit >= 0xE000)
                return unit - 0x800;
            return unit;
        };
        return rank(l) < rank(r) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

QString singleLine(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (isLineBreak(c)) {
            if (!inBreak)
                result.append(u' ');
            inBreak = true;
        } else {
            result.append(c);
            inBreak = false;
        }
    }
    return result;
}
