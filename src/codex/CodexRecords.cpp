/*
 * Provides text formatting, JSON reading and hashing for the Codex account, usage and draft
 * records. The fromJson readers go through JsonReader with the given context, and nested windows
 * extend that context with their key. For example, a bad primary window in a bucket read with
 * context "limits" is reported under "limits.primary". capitalizedWords walks Unicode scalars
 * rather than UTF-16 units, so a character outside the basic plane is cased whole. displayName and
 * sortsBefore both build on it.
 */
#include "codex/CodexRecords.h"

#include "library/JsonSupport.h"
#include "library/TextUtilities.h"

#include <QHashFunctions>

namespace {

// These are the scalars that start a new word: ASCII space and controls, next-line, line separator
// and paragraph separator. A no-break space is not among them, so it stays inside a word.
bool separatesWords(char32_t scalar) {
    switch (scalar) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
        return true;
    default:
        return false;
    }
}

// Casing is done on a one-scalar string, so a scalar whose case mapping is several characters is
// written out in full.
QString scalarText(char32_t scalar) {
    QString text;
    appendScalar(text, scalar);
    return text;
}

std::optional<CodexRateLimitWindow> optionalWindow(const JsonReader& reader, const QString& key,
                                                   const QString& context) {
    const std::optional<QJsonObject> object = reader.optionalObject(key);
    if (!object)
        return std::nullopt;
    return CodexRateLimitWindow::fromJson(*object, context.isEmpty() ? key : context + u'.' + key);
}

} // namespace

QString capitalizedWords(const QString& text) {
    QString result;
    result.reserve(text.size());
    // Starts true, so the first scalar is upper-cased. For example, "PRO  plus" becomes "Pro
    // Plus", and runs of separators are copied unchanged.
    bool atWordStart = true;
    forEachScalar(text, [&](char32_t scalar) {
        if (separatesWords(scalar)) {
            appendScalar(result, scalar);
            atWordStart = true;
            return;
        }
        const QString character = scalarText(scalar);
        result += atWordStart ? character.toUpper() : character.toLower();
        atWordStart = false;
    });
    return result;
}

QString CodexAccountSummary::displayText() const {
    if (type == u"chatgpt") {
        QString text = trimmedWhitespaceAndNewlines(email.value_or(QString()));
        if (text.isEmpty())
            text = QStringLiteral("ChatGPT account");
        if (planType && !planType->isEmpty())
            text += QStringLiteral(" (") + capitalizedWords(*planType) + u')';
        return text;
    }
    // Both spellings of the API-key type give the same text.
    if (type == u"apiKey" || type == u"apikey")
        return QStringLiteral("Connected with an API key.");
    if (type == u"chatgptAuthTokens")
        return QStringLiteral("Connected with externally managed ChatGPT tokens.");
    return QStringLiteral("Connected with auth mode ") + type + u'.';
}

CodexAccountSummary CodexAccountSummary::fromJson(const QJsonObject& object,
                                                  const QString& context) {
    const JsonReader reader(object, context);
    return {reader.string(QStringLiteral("type")), reader.optionalString(QStringLiteral("email")),
            reader.optionalString(QStringLiteral("planType"))};
}

CodexRateLimitWindow CodexRateLimitWindow::fromJson(const QJsonObject& object,
                                                    const QString& context) {
    const JsonReader reader(object, context);
    return {reader.optionalNumber(QStringLiteral("usedPercent")),
            reader.optionalInteger(QStringLiteral("windowDurationMins")),
            reader.optionalNumber(QStringLiteral("resetsAt"))};
}

QString CodexRateLimitBucket::displayName() const {
    // A blank or missing limitName falls back to limitId, and underscores become spaces before
    // casing. For example, id "codex_weekly" with no name shows "Codex Weekly".
    QString name = trimmedWhitespaceAndNewlines(limitName.value_or(QString()));
    if (name.isEmpty())
        name = limitId;
    name.replace(u'_', u' ');
    return capitalizedWords(name);
}

bool CodexRateLimitBucket::sortsBefore(const CodexRateLimitBucket& a, const CodexRateLimitBucket& b,
                                       const QLocale& locale) {
    // Lower-casing by the locale and then composing accents makes names that differ only in case,
    // or in how their accents are encoded, compare equal.
    const auto key = [&locale](const QString& text) {
        return locale.toLower(text).normalized(QString::NormalizationForm_C);
    };
    const QString first = key(a.displayName());
    const QString second = key(b.displayName());
    // Equal keys, such as those of "Codex" and "codex", are ordered by their composed limitIds.
    // The order is therefore strict whenever those ids differ.
    if (first == second) {
        return codePointLess(a.limitId.normalized(QString::NormalizationForm_C),
                             b.limitId.normalized(QString::NormalizationForm_C));
    }
    return codePointLess(first, second);
}

CodexRateLimitBucket CodexRateLimitBucket::fromJson(const QJsonObject& object,
                                                    const QString& context) {
    const JsonReader reader(object, context);
    return {reader.string(QStringLiteral("limitId")),
            reader.optionalString(QStringLiteral("limitName")),
            optionalWindow(reader, QStringLiteral("primary"), context),
            optionalWindow(reader, QStringLiteral("secondary"), context)};
}

QString SuggestedSkillSupportingFile::id() const {
    return toString(kind) + u':' + path;
}

QJsonObject SuggestedSkillSupportingFile::toJson() const {
    return {{QStringLiteral("path"), path},
            {QStringLiteral("kind"), toString(kind)},
            {QStringLiteral("purpose"), purpose}};
}

SuggestedSkillSupportingFile SuggestedSkillSupportingFile::fromJson(const QJsonObject& object,
                                                                    const QString& context) {
    const JsonReader reader(object, context);
    const QString path = reader.string(QStringLiteral("path"));
    const std::optional<SuggestedSkillSupportingFileKind> kind =
        enumFromString<SuggestedSkillSupportingFileKind>(reader.string(QStringLiteral("kind")));
    // The kind must be exactly one of the three enum names. The dereference below assumes that
    // fail does not return.
    if (!kind)
        reader.fail(QStringLiteral("kind"), QStringLiteral("one of reference, script, asset"));
    return {path, *kind, reader.string(QStringLiteral("purpose"))};
}

size_t qHash(SuggestedSkillSupportingFileKind kind, size_t seed) {
    return qHash(toString(kind), seed);
}

// All three members feed the hash, as they do the defaulted operator==, so equal files hash
// equally. The kind goes in by its name.
size_t qHash(const SuggestedSkillSupportingFile& file, size_t seed) {
    return qHashMulti(seed, file.path, toString(file.kind), file.purpose);
}

// Both members feed the hash, matching operator==.
size_t qHash(const ExistingSkillSummary& summary, size_t seed) {
    return qHashMulti(seed, summary.name, summary.description);
}
