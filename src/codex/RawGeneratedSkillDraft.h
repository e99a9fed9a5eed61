#pragma once

#include "codex/CodexRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The helper's answer to a drafting turn as the output schema shapes it. Every member is
// required; members beyond these are ignored.
struct RawGeneratedSkillDraft {
    QString name;
    QString description;
    QString body;
    QStringList notes;
    QList<SuggestedSkillSupportingFile> suggestedSupportingFiles;

    bool operator==(const RawGeneratedSkillDraft&) const = default;

    // Throws JsonDecodeError naming the first member that does not fit.
    static RawGeneratedSkillDraft fromJson(const QJsonObject& object);
};

// The draft in the assistant's final text. Throws CodexAppServerClientError (invalidResponse)
// with the text the user sees, or JsonDecodeError for JSON that does not fit the schema.
GeneratedSkillDraft decodeGeneratedDraft(const QString& answer);

// The JSON of an answer: the whole text when it is a JSON object or array, else the text from
// the first "{" to the last "}", so prose or a fence around the object does not matter.
QByteArray extractJSONPayload(const QString& text);

// Trims every text, takes a missing name or description from a frontmatter block that the body
// starts with (dropping that block), and drops blank notes and half-empty files. Throws
// CodexAppServerClientError when no name or no body is left.
GeneratedSkillDraft normalizeGeneratedDraft(const RawGeneratedSkillDraft& raw);
