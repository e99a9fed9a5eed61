/*
 * Maps between tool kinds and root kinds, converts SkillRoot to and from JSON, packs
 * supporting-file paths into one string and hashes roots and skills field by field. The JSON
 * reader accepts an older kind name besides the EnumTraits names. Each qHash overload covers every
 * field its type's defaulted operator== compares, so equal values hash alike.
 */
#include "library/SkillModels.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

namespace {} // namespace

// Both Claude kinds give claude; the managed library and generic directories fall through to
// generic.
ToolKind toolOf(SkillRootKind kind) {
    switch (kind) {
    case SkillRootKind::codexSkills:
        return ToolKind::codex;
    case SkillRootKind::claudeSkills:
    case SkillRootKind::claudeCommands:
        return ToolKind::claude;
    case SkillRootKind::cursorSkills:
        return ToolKind::cursor;
    case SkillRootKind::veskManaged:
    case SkillRootKind::generic:
        break;
    }
    return ToolKind::generic;
}

// Never gives veskManaged or claudeCommands, so toolOf(standardRootKind(tool)) gives back the same
// tool for all four tools.
SkillRootKind standardRootKind(ToolKind tool) {
    switch (tool) {
    case ToolKind::codex:
        return SkillRootKind::codexSkills;
    case ToolKind::claude:
        return SkillRootKind::claudeSkills;
    case ToolKind::cursor:
        return SkillRootKind::cursorSkills;
    case ToolKind::generic:
        break;
    }
    return SkillRootKind::generic;
}

SkillRootKind decodeSkillRootKind(const QString& text) {
    // The older name is checked before the table lookup, which does not list it.
    if (text == u"trellikManaged")
        return SkillRootKind::veskManaged;
    if (const auto kind = enumFromString<SkillRootKind>(text))
        return *kind;
    throw JsonDecodeError(QStringLiteral("Unknown SkillRootKind value: ") + text);
}

QJsonObject SkillRoot::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("path"), path},
        {QStringLiteral("kind"), ::toString(kind)},
        {QStringLiteral("isAutoDetected"), isAutoDetected},
        {QStringLiteral("isWritable"), isWritable},
        {QStringLiteral("enabled"), enabled},
    };
    insertOptional(object, QStringLiteral("note"), note);
    insertOptional(object, QStringLiteral("lastScannedAt"), lastScannedAt);
    insertOptional(object, QStringLiteral("scanError"), scanError);
    return object;
}

SkillRoot SkillRoot::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillRoot"));
    SkillRoot root;
    root.id = reader.uuid(QStringLiteral("id"));
    root.name = reader.string(QStringLiteral("name"));
    root.path = reader.string(QStringLiteral("path"));
    // Going through decodeSkillRootKind lets files written with the older kind name still load.
    root.kind = decodeSkillRootKind(reader.string(QStringLiteral("kind")));
    root.isAutoDetected = reader.boolean(QStringLiteral("isAutoDetected"));
    root.isWritable = reader.boolean(QStringLiteral("isWritable"));
    root.enabled = reader.boolean(QStringLiteral("enabled"));
    root.note = reader.optionalString(QStringLiteral("note"));
    root.lastScannedAt = reader.optionalDate(QStringLiteral("lastScannedAt"));
    root.scanError = reader.optionalString(QStringLiteral("scanError"));
    return root;
}

// Each path is followed by a null character: {"a", "b/c"} gives "a\0b/c\0", seven characters.
SupportingFileList::SupportingFileList(const QStringList& paths) {
    for (const QString& path : paths) {
        m_text.append(path);
        m_text.append(QChar(u'\0'));
    }
}

SupportingFileList SupportingFileList::fromTerminatedPaths(QString text) {
    SupportingFileList list;
    list.m_text = std::move(text);
    return list;
}

// Splits at each null character: "a\0b/c\0" gives "a" (start 0, end 1), then "b/c" (start 2, end
// 5), then stops at start 6; an empty text gives an empty list.
QStringList SupportingFileList::toList() const {
    QStringList paths;
    for (qsizetype start = 0; start < m_text.size();) {
        const qsizetype end = m_text.indexOf(QChar(u'\0'), start);
        paths.append(m_text.sliced(start, end - start));
        start = end + 1;
    }
    return paths;
}

size_t qHash(const SkillRoot& root, size_t seed) {
    // The kind is hashed as its name text, as the equality compares the enum value itself.
    seed = qHashMulti(seed, root.id, root.name, root.path, toString(root.kind), root.isAutoDetected,
                      root.isWritable, root.enabled);
    seed = hashOptional(root.note, seed);
    seed = hashOptional(root.lastScannedAt, seed);
    return hashOptional(root.scanError, seed);
}

size_t qHash(const LocalSkill& skill, size_t seed) {
    seed = qHashMulti(seed, skill.id, skill.rootID, toString(skill.rootKind), toString(skill.tool),
                      skill.containerPath, skill.documentPath, skill.name, skill.slug,
                      skill.summary, skill.body);
    seed = hashMap(skill.frontmatter, seed);
    seed = qHashMulti(seed, skill.rawContent, skill.contentHash);
    seed = hashOptional(skill.lastModifiedAt, seed);
    return qHashMulti(seed, skill.parseWarnings, skill.supportingFiles, skill.isDirectoryBased);
}
