#pragma once

#include "library/EnumTraits.h"
#include "library/Frontmatter.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

enum class ToolKind { codex, claude, cursor, generic };

template <> struct EnumTraits<ToolKind> {
    static constexpr EnumName<ToolKind> names[] = {
        {ToolKind::codex, u"codex"},
        {ToolKind::claude, u"claude"},
        {ToolKind::cursor, u"cursor"},
        {ToolKind::generic, u"generic"},
    };
};

enum class SkillRootKind {
    veskManaged,
    codexSkills,
    claudeSkills,
    claudeCommands,
    cursorSkills,
    generic
};

template <> struct EnumTraits<SkillRootKind> {
    static constexpr EnumName<SkillRootKind> names[] = {
        {SkillRootKind::veskManaged, u"veskManaged"},
        {SkillRootKind::codexSkills, u"codexSkills"},
        {SkillRootKind::claudeSkills, u"claudeSkills"},
        {SkillRootKind::claudeCommands, u"claudeCommands"},
        {SkillRootKind::cursorSkills, u"cursorSkills"},
        {SkillRootKind::generic, u"generic"},
    };
};

// The stored form's reader: also takes the former product's "trellikManaged"; throws
// JsonDecodeError "Unknown SkillRootKind value: <text>" for anything else.
SkillRootKind decodeSkillRootKind(const QString& text);
// The tool whose directory a root of this kind is; generic for the managed library and
// generic directories.
ToolKind toolOf(SkillRootKind kind);
// The kind of a tool's own skill directory; generic for generic tools.
SkillRootKind standardRootKind(ToolKind tool);

// One directory that is scanned for skills.
struct SkillRoot {
    QUuid id;
    QString name;
    QString path;
    SkillRootKind kind = SkillRootKind::generic;
    bool isAutoDetected = false;
    bool isWritable = false;
    bool enabled = true;
    std::optional<QString> note;
    std::optional<QDateTime> lastScannedAt;
    std::optional<QString> scanError;

    bool operator==(const SkillRoot&) const = default;

    QJsonObject toJson() const;
    static SkillRoot fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// A skill folder's supporting files as relative paths, held in one string (each path followed
// by a null character, which no file name holds): a scan of tens of thousands of skills keeps
// one allocation a skill rather than one a file, and copies share it, as do identical lists
// of one scan.
class SupportingFileList {
public:
    SupportingFileList() = default;
    explicit SupportingFileList(const QStringList& paths);
    // From paths each followed by a null character, as toList() splits them.
    static SupportingFileList fromTerminatedPaths(QString text);

    QStringList toList() const;
    bool isEmpty() const { return m_text.isEmpty(); }

    bool operator==(const SupportingFileList&) const = default;
    friend size_t qHash(const SupportingFileList& list, size_t seed = 0) {
        return qHash(list.m_text, seed);
    }

private:
    QString m_text;
};

// One skill found on disk; never stored.
struct LocalSkill {
    QString id;
    QUuid rootID;
    SkillRootKind rootKind = SkillRootKind::generic;
    ToolKind tool = ToolKind::generic;
    QString containerPath;
    QString documentPath;
    QString name;
    QString slug;
    QString summary;
    QString body;
    FrontmatterMap frontmatter;
    QString rawContent;
    QString contentHash;
    std::optional<QDateTime> lastModifiedAt;
    QStringList parseWarnings;
    SupportingFileList supportingFiles;
    bool isDirectoryBased = true;

    bool operator==(const LocalSkill&) const = default;
};

size_t qHash(const SkillRoot& root, size_t seed = 0);
size_t qHash(const LocalSkill& skill, size_t seed = 0);
