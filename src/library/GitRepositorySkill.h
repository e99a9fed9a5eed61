#pragma once

#include "library/Frontmatter.h"
#include "library/SkillModels.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A skill found in a GitHub source's checkout; held in memory only.
struct GitRepositorySkill {
    QString id; // "github:" + the source id in upper case + ":" + containerPath
    QUuid sourceID;
    QString sourceName;
    QString remoteURL;
    QString branch;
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
    QStringList supportingFiles;
    // The approved commit whose text the checkout holds; none while it holds an update nobody
    // approved.
    std::optional<QString> appliedCommit;
    bool hasPendingSourceUpdate = false;
    QStringList pendingChangedFilePaths;

    bool operator==(const GitRepositorySkill&) const = default;
};

size_t qHash(const GitRepositorySkill& skill, size_t seed = 0);
