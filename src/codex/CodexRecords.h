#pragma once

#include "library/EnumTraits.h"
#include "library/SkillEditorDraft.h"
#include "library/SkillModels.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The account, usage and draft records that the Codex client, the drafting service and the
// views pass between them. Readers throw JsonDecodeError with a description of the first
// member that does not fit; `context` prefixes member names in that description.

// The signed-in Codex account.
struct CodexAccountSummary {
    QString type;
    std::optional<QString> email;
    std::optional<QString> planType;

    // The one-line description of the account that the settings screen shows.
    QString displayText() const;

    bool operator==(const CodexAccountSummary&) const = default;

    static CodexAccountSummary fromJson(const QJsonObject& object, const QString& context = {});
};

// One usage window of a limit.
struct CodexRateLimitWindow {
    std::optional<double> usedPercent;
    std::optional<qint64> windowDurationMins;
    std::optional<double> resetsAt; // seconds since 1970-01-01 00:00 UTC

    bool operator==(const CodexRateLimitWindow&) const = default;

    static CodexRateLimitWindow fromJson(const QJsonObject& object, const QString& context = {});
};

// One named limit with up to two windows; `limitId` is its identity.
struct CodexRateLimitBucket {
    QString limitId;
    std::optional<QString> limitName;
    std::optional<CodexRateLimitWindow> primary;
    std::optional<CodexRateLimitWindow> secondary;

    const QString& id() const { return limitId; }
    // The bucket's title in the usage panel, also its sort key.
    QString displayName() const;
    // Usage panel order: display names lower-cased by the locale's rules, then limit ids; texts
    // compare by code point after canonical composition.
    static bool sortsBefore(const CodexRateLimitBucket& a, const CodexRateLimitBucket& b,
                            const QLocale& locale);

    bool operator==(const CodexRateLimitBucket&) const = default;

    static CodexRateLimitBucket fromJson(const QJsonObject& object, const QString& context = {});
};

// The Codex helper as the screens see it. Only `failed` carries a message.
struct CodexHelperState {
    enum class Case { idle, starting, ready, failed };

    Case value = Case::idle;
    QString failureMessage;

    static CodexHelperState idle() { return {}; }
    static CodexHelperState starting() { return {Case::starting, {}}; }
    static CodexHelperState ready() { return {Case::ready, {}}; }
    static CodexHelperState failed(const QString& message) { return {Case::failed, message}; }

    bool operator==(const CodexHelperState&) const = default;
};

enum class SuggestedSkillSupportingFileKind { reference, script, asset };

template <> struct EnumTraits<SuggestedSkillSupportingFileKind> {
    static constexpr EnumName<SuggestedSkillSupportingFileKind> names[] = {
        {SuggestedSkillSupportingFileKind::reference, u"reference"},
        {SuggestedSkillSupportingFileKind::script, u"script"},
        {SuggestedSkillSupportingFileKind::asset, u"asset"},
    };
};

// A supporting file that a generated draft suggests.
struct SuggestedSkillSupportingFile {
    QString path; // relative to the skill directory
    SuggestedSkillSupportingFileKind kind = SuggestedSkillSupportingFileKind::reference;
    QString purpose;

    // "kind:path"; two suggestions for one file share it even when their purposes differ.
    QString id() const;

    bool operator==(const SuggestedSkillSupportingFile&) const = default;

    QJsonObject toJson() const;
    static SuggestedSkillSupportingFile fromJson(const QJsonObject& object,
                                                 const QString& context = {});
};

// An existing skill named in a drafting prompt.
struct ExistingSkillSummary {
    QString name;
    QString description;

    bool operator==(const ExistingSkillSummary&) const = default;
};

// The result of a successful draft.
struct GeneratedSkillDraft {
    SkillEditorDraft draft;
    QStringList notes;
    QList<SuggestedSkillSupportingFile> suggestedSupportingFiles;

    bool operator==(const GeneratedSkillDraft&) const = default;
};

size_t qHash(SuggestedSkillSupportingFileKind kind, size_t seed = 0);
size_t qHash(const SuggestedSkillSupportingFile& file, size_t seed = 0);
size_t qHash(const ExistingSkillSummary& summary, size_t seed = 0);

// Upper-cases the first character of every word and lower-cases the rest; words are the runs
// between spaces, tabs and line breaks.
QString capitalizedWords(const QString& text);
