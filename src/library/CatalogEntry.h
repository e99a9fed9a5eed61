#pragma once

#include "library/EnumTraits.h"
#include "library/GitRepositorySkill.h"
#include "library/PersistedAppState.h"
#include "library/RepositoryInstallBinding.h"
#include "library/SharedOptional.h"
#include "library/SkillModels.h"
#include "library/WorkspaceSkill.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

enum class CatalogStatus {
    localOnly,
    synced,
    remoteOnly,
    installed,
    modifiedLocally,
    updateAvailable,
    conflict
};

template <> struct EnumTraits<CatalogStatus> {
    static constexpr EnumName<CatalogStatus> names[] = {
        {CatalogStatus::localOnly, u"localOnly"},
        {CatalogStatus::synced, u"synced"},
        {CatalogStatus::remoteOnly, u"remoteOnly"},
        {CatalogStatus::installed, u"installed"},
        {CatalogStatus::modifiedLocally, u"modifiedLocally"},
        {CatalogStatus::updateAvailable, u"updateAvailable"},
        {CatalogStatus::conflict, u"conflict"},
    };
};

enum class CatalogFilter { all, localOnly, synced, remoteOnly, updateAvailable, conflict };

template <> struct EnumTraits<CatalogFilter> {
    static constexpr EnumName<CatalogFilter> names[] = {
        {CatalogFilter::all, u"all"},
        {CatalogFilter::localOnly, u"localOnly"},
        {CatalogFilter::synced, u"synced"},
        {CatalogFilter::remoteOnly, u"remoteOnly"},
        {CatalogFilter::updateAvailable, u"updateAvailable"},
        {CatalogFilter::conflict, u"conflict"},
    };
};

enum class CatalogSortOrder { mostRecent, oldest, alphabeticalAscending, alphabeticalDescending };

template <> struct EnumTraits<CatalogSortOrder> {
    static constexpr EnumName<CatalogSortOrder> names[] = {
        {CatalogSortOrder::mostRecent, u"mostRecent"},
        {CatalogSortOrder::oldest, u"oldest"},
        {CatalogSortOrder::alphabeticalAscending, u"alphabeticalAscending"},
        {CatalogSortOrder::alphabeticalDescending, u"alphabeticalDescending"},
    };
};

enum class CatalogSourceKind { github, localRoot, workspace };

template <> struct EnumTraits<CatalogSourceKind> {
    static constexpr EnumName<CatalogSourceKind> names[] = {
        {CatalogSourceKind::github, u"github"},
        {CatalogSourceKind::localRoot, u"localRoot"},
        {CatalogSourceKind::workspace, u"workspace"},
    };
};

// One catalog row: what is known of one skill locally, in the shared workspace and in a
// GitHub source, with the links between them. Its derived values come from the first present
// side (local, then workspace, then repository), even when that side's value is empty.
struct CatalogEntry {
    QString id;
    // The records are shared between copies: the catalog, its filtered views and the worker
    // that rebuilds it copy rows freely.
    SharedOptional<LocalSkill> localSkill;
    SharedOptional<WorkspaceSkill> workspaceSkill;
    SharedOptional<GitRepositorySkill> repositorySkill;
    SharedOptional<RepositoryInstallBinding> repositoryBinding;
    std::optional<QString> localRootName;
    SharedOptional<SkillBinding> binding;
    CatalogStatus status = CatalogStatus::localOnly;

    bool operator==(const CatalogEntry&) const = default;

    // Read on every comparison of a sort, so they hand out references instead of copies.
    const QString& displayName() const;
    const QString& summary() const;
    const QString& body() const;
    const QString& slug() const;
    const QString& path() const;
    std::optional<QDateTime> updatedAt() const;

    bool hasLocalSkill() const { return localSkill.has_value(); }
    bool isWorkspaceOnly() const { return !localSkill && workspaceSkill; }
    bool isRepositoryOnly() const { return !localSkill && repositorySkill; }

    ToolKind tool() const;
    // The key under which the per-skill extras are filed.
    QString featureKey() const;
    // The key of an entry whose local skill lives at the path.
    static QString localFeatureKey(const QString& containerPath);
    // Present only when every present side carries the same content hash.
    std::optional<QString> deduplicationKey() const;
    CatalogSourceKind primarySourceKind() const;
    QString sourceLabel() const;
    // Advice shown for a binding in conflict; empty when there is nothing to resolve.
    QStringList recoverySuggestions() const;
};
