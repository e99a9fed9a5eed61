#pragma once

#include "library/Frontmatter.h"
#include "library/SkillModels.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The stored metadata beside a shared skill package.
struct WorkspaceSkillMetadata {
    QString workspaceSkillID;
    QString name;
    QString slug;
    QString summary;
    ToolKind sourceTool = ToolKind::generic;
    QList<ToolKind> compatibleTools;
    qint64 revision = 0;
    QString contentHash;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> ownerMemberID;
    std::optional<QString> ownerDisplayName;
    std::optional<QString> lastUpdatedByMemberID;
    std::optional<QString> lastUpdatedByDisplayName;
    bool isDiscoverableToMembers = true;

    bool operator==(const WorkspaceSkillMetadata&) const = default;

    QJsonObject toJson() const;
    static WorkspaceSkillMetadata fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// The ".vesk-install.json" inside a folder installed from a workspace: which package revision
// was copied there, for which tool, and when. Every key is required.
struct InstallMarker {
    QString workspaceSkillID;
    qint64 revision = 0;
    QString installedBy;
    ToolKind tool = ToolKind::generic;
    QString contentHash;
    QDateTime installedAt;

    QJsonObject toJson() const;
    static InstallMarker fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// A shared skill package as loaded from the workspace folder; held in memory only.
struct WorkspaceSkill {
    WorkspaceSkillMetadata metadata;
    QString packagePath;
    QString documentPath;
    QString body;
    FrontmatterMap frontmatter;
    QString rawContent;
    QStringList supportingFiles;

    const QString& id() const { return metadata.workspaceSkillID; }

    bool operator==(const WorkspaceSkill&) const = default;
};
