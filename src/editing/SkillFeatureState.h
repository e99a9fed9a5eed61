#pragma once

#include "library/EnumTraits.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The per-skill extras kept beside the skills in skill-features.json. Every map is keyed by a
// catalog entry's extras key ("local:<path>", "workspace:<id>", "repo:<source>:<path>",
// "catalog:<id>").

struct SkillNote {
    QString body;
    QDateTime updatedAt;

    bool operator==(const SkillNote&) const = default;
    QJsonObject toJson() const;
    static SkillNote fromJson(const QJsonObject& object); // throws JsonDecodeError
};

struct SkillExamplePrompt {
    QUuid id;
    QString title;
    QString prompt;
    QString expectedOutcome;
    QDateTime updatedAt;

    bool operator==(const SkillExamplePrompt&) const = default;
    QJsonObject toJson() const;
    static SkillExamplePrompt fromJson(const QJsonObject& object); // throws JsonDecodeError
};

struct SkillRunbookItem {
    QUuid id;
    QString title;
    bool isCompleted = false;
    QDateTime updatedAt;

    bool operator==(const SkillRunbookItem&) const = default;
    QJsonObject toJson() const;
    static SkillRunbookItem fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// `requires` is a C++ keyword, hence the underscore; the stored value is "requires".
enum class SkillDependencyKind { requires_, suggests, delegatesTo };

template <> struct EnumTraits<SkillDependencyKind> {
    static constexpr EnumName<SkillDependencyKind> names[] = {
        {SkillDependencyKind::requires_, u"requires"},
        {SkillDependencyKind::suggests, u"suggests"},
        {SkillDependencyKind::delegatesTo, u"delegatesTo"},
    };
};

struct SkillDependency {
    QUuid id;
    QString slug;
    SkillDependencyKind kind = SkillDependencyKind::requires_;
    QString notes;

    bool operator==(const SkillDependency&) const = default;
    QJsonObject toJson() const;
    static SkillDependency fromJson(const QJsonObject& object); // throws JsonDecodeError
};

struct SkillSnapshot {
    QUuid id;
    QString name;
    QString description;
    QString body;
    QString contentHash;
    QDateTime createdAt;

    bool operator==(const SkillSnapshot&) const = default;
    QJsonObject toJson() const;
    static SkillSnapshot fromJson(const QJsonObject& object); // throws JsonDecodeError
};

struct SkillTemplateVariable {
    QUuid id;
    QString name;
    QString placeholder;
    QString defaultValue;
    QString notes;

    bool operator==(const SkillTemplateVariable&) const = default;
    QJsonObject toJson() const;
    static SkillTemplateVariable fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// The only record whose fields are optional.
struct SkillReviewMetadata {
    std::optional<QDateTime> lastReviewedAt;
    std::optional<QDateTime> lastSnapshotAt;

    bool operator==(const SkillReviewMetadata&) const = default;
    QJsonObject toJson() const;
    static SkillReviewMetadata fromJson(const QJsonObject& object); // throws JsonDecodeError
};

struct SkillCollection {
    QUuid id;
    QString name;
    QString colorToken;
    QDateTime createdAt;

    // A new collection with the trimmed name, coloured by how many collections exist; none
    // when the name is empty or equals an existing one ignoring case and accents.
    static std::optional<SkillCollection>
    make(const QString& name, const QList<SkillCollection>& existing, const QDateTime& createdAt);

    bool operator==(const SkillCollection&) const = default;
    QJsonObject toJson() const;
    static SkillCollection fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// Whether the trimmed name is not empty and equals an existing collection's name ignoring
// case and accents.
bool isDuplicateCollectionName(const QString& name, const QList<SkillCollection>& existing);

// "sand", "teal", "amber", "blue", "rose".
const QStringList& skillCollectionPalette();

struct SkillFeatureState {
    QMap<QString, SkillNote> notesBySkill;
    QMap<QString, QList<SkillExamplePrompt>> examplePromptsBySkill;
    QMap<QString, QList<SkillRunbookItem>> runbookItemsBySkill;
    QMap<QString, QList<SkillDependency>> dependenciesBySkill;
    QMap<QString, QList<SkillSnapshot>> snapshotsBySkill; // newest first
    QMap<QString, QList<SkillTemplateVariable>> templateVariablesBySkill;
    QMap<QString, SkillReviewMetadata> reviewMetadataBySkill;
    QList<SkillCollection> collections; // in creation order
    QMap<QString, QList<QUuid>> collectionMemberships;

    static const SkillFeatureState& empty();

    // The legacy state merged in: per key, this state's value wins whole; collections are
    // this state's unless it has none.
    SkillFeatureState merging(const std::optional<SkillFeatureState>& legacy) const;

    bool operator==(const SkillFeatureState&) const = default;

    QJsonObject toJson() const;
    // A member missing or null reads as empty: files written before it existed lack it.
    static SkillFeatureState fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// Checks of a body placeholder against one skill's template variables, looked up by their
// placeholder.
using TemplateVariablesByPlaceholder = QHash<QString, SkillTemplateVariable>;
bool isUndefinedPlaceholder(const QString& placeholder,
                            const TemplateVariablesByPlaceholder& variables);
bool isPlaceholderMissingDefault(const QString& placeholder,
                                 const TemplateVariablesByPlaceholder& variables);
bool isPlaceholderDefined(const QString& placeholder,
                          const TemplateVariablesByPlaceholder& variables);
bool hasPlaceholderDefault(const QString& placeholder,
                           const TemplateVariablesByPlaceholder& variables);

size_t qHash(const SkillNote& note, size_t seed = 0);
size_t qHash(const SkillExamplePrompt& prompt, size_t seed = 0);
size_t qHash(const SkillRunbookItem& item, size_t seed = 0);
size_t qHash(const SkillDependency& dependency, size_t seed = 0);
size_t qHash(const SkillSnapshot& snapshot, size_t seed = 0);
size_t qHash(const SkillTemplateVariable& variable, size_t seed = 0);
size_t qHash(const SkillReviewMetadata& metadata, size_t seed = 0);
size_t qHash(const SkillCollection& collection, size_t seed = 0);
size_t qHash(const SkillFeatureState& state, size_t seed = 0);
