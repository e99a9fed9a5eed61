/*
 * Converts the per-skill extras to and from JSON, merges a legacy state into a current one,
 * creates collections with a unique folded name and a cycled colour, checks body placeholders
 * against template variables, and hashes every record. Each record writes an object with fixed
 * keys and reads it back through a JsonReader labelled with the record's type. SkillFeatureState
 * builds on these through generic helpers that turn each keyed map into a JSON object whose member
 * names are the extras keys. When reading, a map member that is absent yields an empty map. A
 * malformed entry is reported through the reader instead.
 */
#include "editing/SkillFeatureState.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"
#include "library/TextUtilities.h"

#include <algorithm>

namespace {

// Case and accents folded without a locale: decomposed, combining marks dropped, case-folded.
QString foldedName(const QString& name) {
    // Example: "Édition" decomposes to E plus a combining acute accent. The accent, a non-spacing
    // mark, is dropped, and case folding then gives "edition", so the name matches "EDITION" and
    // "edition". The category is checked per Unicode scalar, not per UTF-16 unit.
    QString stripped;
    forEachScalar(name.normalized(QString::NormalizationForm_D), [&](char32_t scalar) {
        if (QChar::category(scalar) != QChar::Mark_NonSpacing)
            appendScalar(stripped, scalar);
    });
    return stripped.toCaseFolded();
}

// Keeps the list's order; an empty list writes an empty array.
template <typename Record> QJsonArray toJsonArray(const QList<Record>& records) {
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return array;
}

// The map key, an extras key, becomes the member name as is. Encode turns the value into JSON: a
// record object, a record array or, for memberships, an array of UUID strings.
template <typename Value, typename Encode>
QJsonObject mapToJson(const QMap<QString, Value>& map, Encode encode) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), encode(it.value()));
    return object;
}

// Reads a keyed map member; each value goes through `decode(const JsonReader&, key)`, which
// reads the entry as a member of the map's object.
template <typename Decode>
auto mapFromJson(const JsonReader& reader, const QString& member, Decode decode) {
    using Value = decltype(decode(reader, QString()));
    // Value is deduced from what decode returns, so one helper serves single records, record lists
    // and id lists.
    QMap<QString, Value> map;
    // An absent member yields an empty map instead of a decode error.
    if (!reader.has(member))
        return map;
    const QJsonObject object = reader.object(member);
    // The inner reader is labelled with the member name, as each record's reader is labelled with
    // its type. Decode reads each entry through it by key.
    const JsonReader entries(object, member);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), decode(entries, it.key()));
    return map;
}

// For maps that hold one record per key: notes and review metadata.
template <typename Record> auto recordEntry() {
    return [](const JsonReader& entries, const QString& key) {
        return Record::fromJson(entries.object(key));
    };
}

// For maps that hold a list per key; JsonReader::list applies the record's fromJson to the array.
template <typename Record> auto recordListEntry() {
    return [](const JsonReader& entries, const QString& key) {
        return entries.list(key, &Record::fromJson);
    };
}

} // namespace

QJsonObject SkillNote::toJson() const {
    return QJsonObject{
        {QStringLiteral("body"), body},
        {QStringLiteral("updatedAt"), dateToJson(updatedAt)},
    };
}

SkillNote SkillNote::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillNote"));
    return SkillNote{reader.string(QStringLiteral("body")),
                     reader.date(QStringLiteral("updatedAt"))};
}

QJsonObject SkillExamplePrompt::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("expectedOutcome"), expectedOutcome},
        {QStringLiteral("updatedAt"), dateToJson(updatedAt)},
    };
}

SkillExamplePrompt SkillExamplePrompt::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillExamplePrompt"));
    return SkillExamplePrompt{
        reader.uuid(QStringLiteral("id")),        reader.string(QStringLiteral("title")),
        reader.string(QStringLiteral("prompt")),  reader.string(QStringLiteral("expectedOutcome")),
        reader.date(QStringLiteral("updatedAt")),
    };
}

QJsonObject SkillRunbookItem::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("isCompleted"), isCompleted},
        {QStringLiteral("updatedAt"), dateToJson(updatedAt)},
    };
}

SkillRunbookItem SkillRunbookItem::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillRunbookItem"));
    return SkillRunbookItem{
        reader.uuid(QStringLiteral("id")),
        reader.string(QStringLiteral("title")),
        reader.boolean(QStringLiteral("isCompleted")),
        reader.date(QStringLiteral("updatedAt")),
    };
}

QJsonObject SkillDependency::toJson() const {
    // The kind is written by its name from EnumTraits, so requires_ is stored as "requires".
    // readEnum reads it back from the same table.
    return QJsonObject{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("kind"), ::toString(kind)},
        {QStringLiteral("notes"), notes},
    };
}

SkillDependency SkillDependency::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillDependency"));
    return SkillDependency{
        reader.uuid(QStringLiteral("id")),
        reader.string(QStringLiteral("slug")),
        readEnum<SkillDependencyKind>(reader, QStringLiteral("kind")),
        reader.string(QStringLiteral("notes")),
    };
}

QJsonObject SkillSnapshot::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("body"), body},
        {QStringLiteral("contentHash"), contentHash},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
    };
}

SkillSnapshot SkillSnapshot::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillSnapshot"));
    return SkillSnapshot{
        reader.uuid(QStringLiteral("id")),
        reader.string(QStringLiteral("name")),
        reader.string(QStringLiteral("description")),
        reader.string(QStringLiteral("body")),
        reader.string(QStringLiteral("contentHash")),
        reader.date(QStringLiteral("createdAt")),
    };
}

QJsonObject SkillTemplateVariable::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("placeholder"), placeholder},
        {QStringLiteral("defaultValue"), defaultValue},
        {QStringLiteral("notes"), notes},
    };
}

SkillTemplateVariable SkillTemplateVariable::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillTemplateVariable"));
    return SkillTemplateVariable{
        reader.uuid(QStringLiteral("id")),
        reader.string(QStringLiteral("name")),
        reader.string(QStringLiteral("placeholder")),
        reader.string(QStringLiteral("defaultValue")),
        reader.string(QStringLiteral("notes")),
    };
}

QJsonObject SkillReviewMetadata::toJson() const {
    QJsonObject object;
    // Unlike the other records, this one uses insertOptional because either date may be unset;
    // fromJson reads both back with optionalDate.
    insertOptional(object, QStringLiteral("lastReviewedAt"), lastReviewedAt);
    insertOptional(object, QStringLiteral("lastSnapshotAt"), lastSnapshotAt);
    return object;
}

SkillReviewMetadata SkillReviewMetadata::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillReviewMetadata"));
    return SkillReviewMetadata{
        reader.optionalDate(QStringLiteral("lastReviewedAt")),
        reader.optionalDate(QStringLiteral("lastSnapshotAt")),
    };
}

// Built once on first call. The order matters because make picks a colour by index into this list.
const QStringList& skillCollectionPalette() {
    static const QStringList palette{QStringLiteral("sand"), QStringLiteral("teal"),
                                     QStringLiteral("amber"), QStringLiteral("blue"),
                                     QStringLiteral("rose")};
    return palette;
}

bool isDuplicateCollectionName(const QString& name, const QList<SkillCollection>& existing) {
    // Example: " Drafts\n" trims to "Drafts" and folds to "drafts", which equals an existing
    // "DRAFTS" or "drafts".
    const QString trimmed = trimmedWhitespaceAndNewlines(name);
    // An empty or whitespace-only name is never reported as a duplicate, so a caller has to reject
    // it separately, as make does.
    if (trimmed.isEmpty())
        return false;
    const QString folded = foldedName(trimmed);
    return std::any_of(existing.cbegin(), existing.cend(), [&](const SkillCollection& collection) {
        // Existing names are folded as stored, without trimming; make stores names already
        // trimmed.
        return foldedName(collection.name) == folded;
    });
}

std::optional<SkillCollection> SkillCollection::make(const QString& name,
                                                     const QList<SkillCollection>& existing,
                                                     const QDateTime& createdAt) {
    const QString trimmed = trimmedWhitespaceAndNewlines(name);
    // Needed even though isDuplicateCollectionName looks at emptiness: that function answers false
    // for an empty name, which would otherwise pass through here.
    if (trimmed.isEmpty())
        return std::nullopt;
    if (isDuplicateCollectionName(trimmed, existing))
        return std::nullopt;
    const QStringList& palette = skillCollectionPalette();
    // The colour cycles through the palette by count. With 7 collections existing, 7 % 5 = 2 picks
    // "amber". From the sixth collection on, colours repeat.
    return SkillCollection{QUuid::createUuid(), trimmed,
                           palette.at(existing.size() % palette.size()), createdAt};
}

QJsonObject SkillCollection::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("colorToken"), colorToken},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
    };
}

SkillCollection SkillCollection::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillCollection"));
    return SkillCollection{
        reader.uuid(QStringLiteral("id")),
        reader.string(QStringLiteral("name")),
        reader.string(QStringLiteral("colorToken")),
        reader.date(QStringLiteral("createdAt")),
    };
}

// A function-local static, built once and shared. A caller that needs a blank state can take this
// reference instead of building one.
const SkillFeatureState& SkillFeatureState::empty() {
    static const SkillFeatureState state;
    return state;
}

SkillFeatureState SkillFeatureState::merging(const std::optional<SkillFeatureState>& legacy) const {
    // Without a legacy state, this state is returned as an unchanged copy.
    if (!legacy)
        return *this;
    // The current map is taken by value, so the copy gains the legacy keys it lacks and is
    // returned; this const state is never changed. Example: current holds a note for "local:a",
    // and legacy holds notes for "local:a" and "local:b". The result keeps current's "local:a"
    // note and adds legacy's "local:b".
    const auto merged = [](auto current, const auto& older) {
        for (auto it = older.cbegin(); it != older.cend(); ++it) {
            if (!current.contains(it.key()))
                current.insert(it.key(), it.value());
        }
        return current;
    };
    SkillFeatureState result;
    result.notesBySkill = merged(notesBySkill, legacy->notesBySkill);
    result.examplePromptsBySkill = merged(examplePromptsBySkill, legacy->examplePromptsBySkill);
    result.runbookItemsBySkill = merged(runbookItemsBySkill, legacy->runbookItemsBySkill);
    result.dependenciesBySkill = merged(dependenciesBySkill, legacy->dependenciesBySkill);
    result.snapshotsBySkill = merged(snapshotsBySkill, legacy->snapshotsBySkill);
    result.templateVariablesBySkill =
        merged(templateVariablesBySkill, legacy->templateVariablesBySkill);
    result.reviewMetadataBySkill = merged(reviewMetadataBySkill, legacy->reviewMetadataBySkill);
    // Collections are taken whole from one side, never combined, while memberships are merged per
    // key like the other maps.
    result.collections = collections.isEmpty() ? legacy->collections : collections;
    result.collectionMemberships = merged(collectionMemberships, legacy->collectionMemberships);
    return result;
}

QJsonObject SkillFeatureState::toJson() const {
    // record encodes the single-record maps, records encodes the list maps, and uuids encodes the
    // membership lists, which hold ids only.
    const auto record = [](const auto& value) { return value.toJson(); };
    const auto records = [](const auto& list) { return toJsonArray(list); };
    const auto uuids = [](const QList<QUuid>& ids) {
        QJsonArray array;
        for (const QUuid& id : ids)
            array.append(uuidToJson(id));
        return array;
    };
    // All nine members are always written, empty ones as empty objects or an empty array, so a
    // saved file has every member that fromJson looks for.
    return QJsonObject{
        {QStringLiteral("notesBySkill"), mapToJson(notesBySkill, record)},
        {QStringLiteral("examplePromptsBySkill"), mapToJson(examplePromptsBySkill, records)},
        {QStringLiteral("runbookItemsBySkill"), mapToJson(runbookItemsBySkill, records)},
        {QStringLiteral("dependenciesBySkill"), mapToJson(dependenciesBySkill, records)},
        {QStringLiteral("snapshotsBySkill"), mapToJson(snapshotsBySkill, records)},
        {QStringLiteral("templateVariablesBySkill"), mapToJson(templateVariablesBySkill, records)},
        {QStringLiteral("reviewMetadataBySkill"), mapToJson(reviewMetadataBySkill, record)},
        {QStringLiteral("collections"), toJsonArray(collections)},
        {QStringLiteral("collectionMemberships"), mapToJson(collectionMemberships, uuids)},
    };
}

SkillFeatureState SkillFeatureState::fromJson(const QJsonObject& object) {
    // Each member is read independently of the others. An absent member reads as empty, while a
    // malformed entry is reported through the reader, which the declaration gives as
    // JsonDecodeError.
    const JsonReader reader(object, QStringLiteral("skill features"));
    SkillFeatureState state;
    state.notesBySkill =
        mapFromJson(reader, QStringLiteral("notesBySkill"), recordEntry<SkillNote>());
    state.examplePromptsBySkill = mapFromJson(reader, QStringLiteral("examplePromptsBySkill"),
                                              recordListEntry<SkillExamplePrompt>());
    state.runbookItemsBySkill = mapFromJson(reader, QStringLiteral("runbookItemsBySkill"),
                                            recordListEntry<SkillRunbookItem>());
    state.dependenciesBySkill = mapFromJson(reader, QStringLiteral("dependenciesBySkill"),
                                            recordListEntry<SkillDependency>());
    state.snapshotsBySkill =
        mapFromJson(reader, QStringLiteral("snapshotsBySkill"), recordListEntry<SkillSnapshot>());
    state.templateVariablesBySkill = mapFromJson(reader, QStringLiteral("templateVariablesBySkill"),
                                                 recordListEntry<SkillTemplateVariable>());
    state.reviewMetadataBySkill = mapFromJson(reader, QStringLiteral("reviewMetadataBySkill"),
                                              recordEntry<SkillReviewMetadata>());
    // Collections is a plain array, not a keyed map, so it gets its own presence check; without
    // the member it stays an empty list.
    if (reader.has(QStringLiteral("collections")))
        state.collections = reader.list(QStringLiteral("collections"), &SkillCollection::fromJson);
    state.collectionMemberships =
        mapFromJson(reader, QStringLiteral("collectionMemberships"),
                    [](const JsonReader& entries, const QString& key) {
                        QList<QUuid> ids;
                        // Memberships are stored as strings, and each must parse as a UUID. One
                        // that does not is reported through fail, naming the key and the expected
                        // shape.
                        for (const QString& text : entries.stringList(key)) {
                            const std::optional<QUuid> id = parseUuid(text);
                            if (!id)
                                entries.fail(key, QStringLiteral("an array of UUIDs"));
                            ids.append(*id);
                        }
                        return ids;
                    });
    return state;
}

// The exact negation of isPlaceholderDefined.
bool isUndefinedPlaceholder(const QString& placeholder,
                            const TemplateVariablesByPlaceholder& variables) {
    return !variables.contains(placeholder);
}

// True only for a defined placeholder whose default is empty after trimming, so a default of "
// \n" counts as missing. An undefined placeholder is neither missing a default nor has one;
// isUndefinedPlaceholder covers that case.
bool isPlaceholderMissingDefault(const QString& placeholder,
                                 const TemplateVariablesByPlaceholder& variables) {
    const auto variable = variables.constFind(placeholder);
    return variable != variables.cend() &&
           trimmedWhitespaceAndNewlines(variable->defaultValue).isEmpty();
}

bool isPlaceholderDefined(const QString& placeholder,
                          const TemplateVariablesByPlaceholder& variables) {
    return variables.contains(placeholder);
}

// The complement of isPlaceholderMissingDefault, but among defined placeholders only.
bool hasPlaceholderDefault(const QString& placeholder,
                           const TemplateVariablesByPlaceholder& variables) {
    const auto variable = variables.constFind(placeholder);
    return variable != variables.cend() &&
           !trimmedWhitespaceAndNewlines(variable->defaultValue).isEmpty();
}

// Each overload here hashes every field that the defaulted == compares, so equal values hash
// alike. Keep the two in step when a field is added.
size_t qHash(const SkillNote& note, size_t seed) {
    return qHashMulti(seed, note.body, note.updatedAt);
}

size_t qHash(const SkillExamplePrompt& prompt, size_t seed) {
    return qHashMulti(seed, prompt.id, prompt.title, prompt.prompt, prompt.expectedOutcome,
                      prompt.updatedAt);
}

size_t qHash(const SkillRunbookItem& item, size_t seed) {
    return qHashMulti(seed, item.id, item.title, item.isCompleted, item.updatedAt);
}

size_t qHash(const SkillDependency& dependency, size_t seed) {
    // The kind is hashed by its stored name rather than by its numeric value.
    return qHashMulti(seed, dependency.id, dependency.slug, toString(dependency.kind),
                      dependency.notes);
}

size_t qHash(const SkillSnapshot& snapshot, size_t seed) {
    return qHashMulti(seed, snapshot.id, snapshot.name, snapshot.description, snapshot.body,
                      snapshot.contentHash, snapshot.createdAt);
}

size_t qHash(const SkillTemplateVariable& variable, size_t seed) {
    return qHashMulti(seed, variable.id, variable.name, variable.placeholder, variable.defaultValue,
                      variable.notes);
}

size_t qHash(const SkillReviewMetadata& metadata, size_t seed) {
    // The seed is threaded through both dates in field order.
    seed = hashOptional(metadata.lastReviewedAt, seed);
    return hashOptional(metadata.lastSnapshotAt, seed);
}

size_t qHash(const SkillCollection& collection, size_t seed) {
    return qHashMulti(seed, collection.id, collection.name, collection.colorToken,
                      collection.createdAt);
}

// Folds the nine members in declaration order, each call seeded with the previous result.
size_t qHash(const SkillFeatureState& state, size_t seed) {
    seed = hashMap(state.notesBySkill, seed);
    seed = hashMap(state.examplePromptsBySkill, seed);
    seed = hashMap(state.runbookItemsBySkill, seed);
    seed = hashMap(state.dependenciesBySkill, seed);
    seed = hashMap(state.snapshotsBySkill, seed);
    seed = hashMap(state.templateVariablesBySkill, seed);
    seed = hashMap(state.reviewMetadataBySkill, seed);
    seed = qHashMulti(seed, state.collections);
    return hashMap(state.collectionMemberships, seed);
}
