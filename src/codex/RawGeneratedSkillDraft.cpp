/*
 * Turns the model's final answer text into a GeneratedSkillDraft. decodeGeneratedDraft trims the
 * answer and extractJSONPayload picks out the JSON bytes. RawGeneratedSkillDraft::fromJson reads
 * the five schema members. normalizeGeneratedDraft then trims the fields, recovers name and
 * description from frontmatter and drops empty entries. An empty answer, one with no braced span,
 * or a draft left without name or body throws invalidResponse. Text that is not a JSON object, or
 * whose members do not fit, throws JsonDecodeError.
 */
#include "codex/RawGeneratedSkillDraft.h"

#include "codex/CodexAppServerClientError.h"
#include "library/Frontmatter.h"
#include "library/JsonSupport.h"
#include "library/TextUtilities.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringEncoder>

RawGeneratedSkillDraft RawGeneratedSkillDraft::fromJson(const QJsonObject& object) {
    const JsonReader reader(object);
    // The same key serves as the error context for every file, so a malformed file reports under
    // suggestedSupportingFiles.
    const QString filesKey = QStringLiteral("suggestedSupportingFiles");
    return {reader.string(QStringLiteral("name")), reader.string(QStringLiteral("description")),
            reader.string(QStringLiteral("body")), reader.stringList(QStringLiteral("notes")),
            reader.list(filesKey, [&filesKey](const QJsonObject& file) {
                return SuggestedSkillSupportingFile::fromJson(file, filesKey);
            })};
}

GeneratedSkillDraft decodeGeneratedDraft(const QString& answer) {
    // Trimming first makes an answer of only whitespace count as empty.
    const QString text = trimmedWhitespaceAndNewlines(answer);
    if (text.isEmpty()) {
        throw CodexAppServerClientError::invalidResponse(
            QStringLiteral("Codex returned an empty skill response."));
    }
    QJsonParseError parseError;
    // The parse error message and byte offset refer to the extracted payload, which may be only
    // the braced slice of the answer rather than the whole text.
    const QJsonDocument document = QJsonDocument::fromJson(extractJSONPayload(text), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw JsonDecodeError(
            QStringLiteral("The skill response is not valid JSON (%1 at offset %2).")
                .arg(parseError.errorString())
                .arg(parseError.offset));
    }
    if (!document.isObject())
        throw JsonDecodeError(QStringLiteral("The skill response is not a JSON object."));
    return normalizeGeneratedDraft(RawGeneratedSkillDraft::fromJson(document.object()));
}

QByteArray extractJSONPayload(const QString& text) {
    // hasError flags text that has no clean UTF-8 form, so such text is never taken as the whole
    // payload.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray whole = encoder.encode(text);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(whole, &parseError);
    // The whole text is used only when it parses as a JSON object or array. A bare scalar such as
    // 42, or an object wrapped in prose, falls through to the brace search.
    if (!encoder.hasError() && parseError.error == QJsonParseError::NoError &&
        (document.isObject() || document.isArray()))
        return whole;

    // For example, 'Here: {"name":"x"} done' slices to {"name":"x"}. Any brace in the surrounding
    // prose widens the span.
    const qsizetype first = text.indexOf(u'{');
    const qsizetype last = text.lastIndexOf(u'}');
    // No { at all, or a last } that comes before the first {, means there is no span to extract.
    if (first < 0 || last < first) {
        throw CodexAppServerClientError::invalidResponse(
            QStringLiteral("Codex returned a skill response in an unexpected format."));
    }
    // A lone surrogate, which the helper's JSON escapes can carry, has no UTF-8 form.
    QStringEncoder braceEncoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray braced =
        braceEncoder.encode(QStringView(text).sliced(first, last - first + 1));
    if (braceEncoder.hasError()) {
        throw CodexAppServerClientError::invalidResponse(
            QStringLiteral("Codex returned a skill response in an unreadable format."));
    }
    return braced;
}

GeneratedSkillDraft normalizeGeneratedDraft(const RawGeneratedSkillDraft& raw) {
    QString name = trimmedWhitespaceAndNewlines(raw.name);
    QString description = trimmedWhitespaceAndNewlines(raw.description);
    QString body = trimmedWhitespaceAndNewlines(raw.body);

    // Only a block that names the skill is frontmatter; a body that merely opens with a "---"
    // rule keeps all of its text.
    const ParsedDocument parsed = parseFrontmatter(body);
    const QString nameKey = QStringLiteral("name");
    const QString descriptionKey = QStringLiteral("description");
    // Values from the JSON members win. Frontmatter only fills a name or description the JSON left
    // empty, and its body then replaces the whole body.
    if (parsed.frontmatter.contains(nameKey) || parsed.frontmatter.contains(descriptionKey)) {
        if (name.isEmpty())
            name = trimmedWhitespaceAndNewlines(parsed.frontmatter.value(nameKey));
        if (description.isEmpty())
            description = trimmedWhitespaceAndNewlines(parsed.frontmatter.value(descriptionKey));
        body = trimmedWhitespaceAndNewlines(parsed.body);
    }

    if (name.isEmpty()) {
        throw CodexAppServerClientError::invalidResponse(
            QStringLiteral("Codex returned a draft without a skill name."));
    }
    if (body.isEmpty()) {
        throw CodexAppServerClientError::invalidResponse(
            QStringLiteral("Codex returned a draft without a skill body."));
    }

    // A name and a description are one-line fields of the creation window and of SKILL.md.
    GeneratedSkillDraft draft{{singleLine(name), singleLine(description), body}, {}, {}};
    // Blank notes are dropped and the rest are kept trimmed, in their original order.
    for (const QString& note : raw.notes) {
        const QString trimmed = trimmedWhitespaceAndNewlines(note);
        if (!trimmed.isEmpty())
            draft.notes.append(trimmed);
    }
    for (const SuggestedSkillSupportingFile& file : raw.suggestedSupportingFiles) {
        const QString path = trimmedWhitespaceAndNewlines(file.path);
        const QString purpose = trimmedWhitespaceAndNewlines(file.purpose);
        // A file whose path or purpose is empty after trimming is dropped, while kind is passed
        // through unchanged.
        if (!path.isEmpty() && !purpose.isEmpty())
            draft.suggestedSupportingFiles.append({path, file.kind, purpose});
    }
    return draft;
}
