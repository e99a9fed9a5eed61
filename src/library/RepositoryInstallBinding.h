#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Links a repository skill to its managed copy and the symbolic links made to that copy.
struct RepositoryInstallBinding {
    QString repositorySkillID;
    QString localPath;
    QStringList linkedPaths;
    bool syncEnabled = true;
    // The SKILL.md hash of the source as last applied to the copy.
    std::optional<QString> lastAppliedSourceHash;
    // The hash of the whole copy as last applied (directoryTreeHash); absent in installs
    // recorded before it existed.
    std::optional<QString> lastAppliedSourceFolderHash;
    std::optional<QString> lastAppliedSourceCommit;
    std::optional<QString> conflictSummary;
    std::optional<QDateTime> lastSyncAt;

    QString id() const { return repositorySkillID + u'|' + localPath; }
    // Where the installed skill lives: the managed copy first, then the links to it in plain
    // character order. Nothing is merged, so a link recorded at the copy's own path shows twice.
    QStringList installedLocations() const;

    bool operator==(const RepositoryInstallBinding&) const = default;

    QJsonObject toJson() const;
    static RepositoryInstallBinding fromJson(const QJsonObject& object); // throws JsonDecodeError
};

size_t qHash(const RepositoryInstallBinding& binding, size_t seed = 0);
