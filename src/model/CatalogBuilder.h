#pragma once

#include "library/CatalogEntry.h"
#include "workspace/ProductSurfacePolicy.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Everything the catalog is built from: the model's lists at the start of a rebuild.
struct CatalogInputs {
    QList<LocalSkill> localSkills;
    QList<SkillRoot> roots;
    QList<RepositoryInstallBinding> repositoryBindings;
    QList<GitRepositorySkill> gitRepositorySkills;
    QList<SkillBinding> bindings;
    QList<WorkspaceSkill> workspaceSkills;
    ProductSurfacePolicy surfacePolicy;

    bool operator==(const CatalogInputs&) const = default;
};

// The whole catalog: one row per local skill, then one per workspace skill and per repository
// skill that no local row stands for; de-duplicated, no two rows sharing an id, and sorted by
// display name with `collator` (stable, so equal names keep their build order). Resolves the
// symbolic links of the local skill and install binding paths on disk.
QList<CatalogEntry> buildCatalog(const CatalogInputs& inputs, const QCollator& collator);

// Which row of a catalog shows each local skill it was built from: the skill's own row, or the
// row it is folded into as an identical copy. Built beside the rows by the worker that builds
// them, so that finding the row of one skill costs no walk over the catalog.
class LocalSkillRows {
public:
    // `skills` are the local skills the rows were built from.
    LocalSkillRows(const QList<CatalogEntry>& rows, const QList<LocalSkill>& skills);

    // The position of the row that shows the local skill in the folder; none while no row does.
    std::optional<qsizetype> rowShowing(const QString& folder) const;
    // The folders of the local skills folded into the row at the position, besides its own.
    QStringList foldedInto(qsizetype row) const { return m_foldedFolders.value(row); }

private:
    std::optional<qsizetype> ownRow(const QString& folder) const;

    // The catalog's own list, shared.
    QList<CatalogEntry> m_rows;
    // A few bytes a skill: each row with a local skill as (hash of its folder, row), in order.
    std::vector<std::pair<quint32, quint32>> m_ownRows;
    // The few skills folded into another row.
    QHash<QString, qsizetype> m_foldedRows;
    QHash<qsizetype, QStringList> m_foldedFolders;
};

// Status of a local row from its links; a null pointer is an absent record.
CatalogStatus catalogStatus(const LocalSkill& local, const WorkspaceSkill* workspaceSkill,
                            const SkillBinding* binding, const GitRepositorySkill* repositorySkill,
                            const RepositoryInstallBinding* repositoryBinding);

// The row of a repository skill that no local skill stands for; `installBindings` is keyed by
// repository skill id.
CatalogEntry repositoryOnlyEntry(const GitRepositorySkill& skill,
                                 const QHash<QString, RepositoryInstallBinding>& installBindings);

// How strongly a row should survive de-duplication, from 0 to 141.
int entryPreferenceScore(const CatalogEntry& entry);

// Of two rows with one de-duplication key, the one to keep (`kept` wins a full tie).
const CatalogEntry& preferredEntry(const CatalogEntry& kept, const CatalogEntry& candidate,
                                   const QCollator& collator);
