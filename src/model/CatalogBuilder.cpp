/*
 * Builds the catalog rows that the model shows by joining each scanned local skill with its
 * records. Those records are a workspace binding and workspace skill, a repository install binding
 * and a repository skill, and a root name, all looked up in first-wins hash tables. Workspace and
 * repository records that no local row claimed get rows of their own. The rows are reduced to one
 * per de-duplication key and one per id, sorted by display name, and rearranged in place.
 * LocalSkillRows then maps a local skill's folder to the row that shows it: its own row through a
 * sorted hash vector, or the row it was folded into through the de-duplication key.
 */
#include "model/CatalogBuilder.h"

#include "library/FileHelpers.h"
#include "library/TextUtilities.h"
#include "model/ModelLogging.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Lookup tables expect one record per key; when a list breaks that, the first record keeps
// the key so the outcome does not depend on hash order.
template <typename Key, typename Value>
void insertFirst(QHash<Key, Value>& table, const Key& key, const Value& value) {
    // QHash::insert replaces the value of an existing key, so the check is what lets the earlier
    // record keep it.
    if (!table.contains(key))
        table.insert(key, value);
}

// The pointer refers to the value held by the table, so it is usable only while that table lives
// and is not changed; buildCatalog fills its tables before any lookup.
template <typename Value>
const Value* find(const QHash<QString, Value>& table, const QString& key) {
    const auto it = table.constFind(key);
    return it == table.cend() ? nullptr : &it.value();
}

// Positions of the rows left after de-duplication: one per de-duplication key, at the place
// of the key's first row. Positions rather than rows keep the large rows where they are.
std::vector<qsizetype> deduplicatedPositions(const QList<CatalogEntry>& rows,
                                             const QCollator& collator) {
    std::vector<qsizetype> positions;
    positions.reserve(size_t(rows.size()));
    // Maps a key to the index of its slot in `positions`, not to a row, so a preferred later row
    // can take over the slot and inherit the first row's place.
    QHash<QString, size_t> keyPlaces;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const std::optional<QString> key = rows[row].deduplicationKey();
        // Rows without a key are never merged with anything.
        if (!key) {
            positions.push_back(row);
            continue;
        }
        const auto slot = keyPlaces.constFind(*key);
        if (slot == keyPlaces.cend()) {
            keyPlaces.insert(*key, positions.size());
            positions.push_back(row);
            continue;
        }
        // Example: rows 0 and 3 share key k and row 3 scores higher, so slot 0 first holds row 0
        // and then becomes 3; the slot keeps its place in `positions`, so positions can leave
        // ascending row order.
        qsizetype& kept = positions[*slot];
        // preferredEntry returns one of its two references, so comparing addresses tells which row
        // won; on a full tie it returns `kept`, and the earlier row stays.
        if (&preferredEntry(rows[kept], rows[row], collator) == &rows[row])
            kept = row;
    }
    return positions;
}

// Two rows with one id would confuse the selection and the list views: the first keeps it.
void dropRowsWithTakenIds(std::vector<qsizetype>& positions, const QList<CatalogEntry>& rows) {
    std::vector<qsizetype> kept;
    kept.reserve(positions.size());
    QSet<QString> ids;
    // The order of `positions` decides which row keeps an id, so a slot taken over by a later row
    // competes at the first row's place.
    for (qsizetype row : positions) {
        const CatalogEntry& entry = rows[row];
        if (ids.contains(entry.id)) {
            qCWarning(lcModel).noquote()
                << "Leaving out a catalog row whose id is already taken:" << entry.id << "at"
                << entry.path();
            continue;
        }
        ids.insert(entry.id);
        kept.push_back(row);
    }
    positions = std::move(kept);
}

// Leaves the rows at `positions` in the list, in that order. The rows move within the list
// itself: a second list of them would double the rows at the peak of a rebuild.
void keepRowsAt(QList<CatalogEntry>& rows, const std::vector<qsizetype>& positions) {
    // The row each place takes: the kept rows, then the others in any order.
    std::vector<qsizetype> sources = positions;
    // `sources` is a permutation of all row numbers: `sources[p]` is the row that moves into place
    // p. `positions` must hold distinct, in-range rows.
    sources.reserve(size_t(rows.size()));
    std::vector<bool> kept(size_t(rows.size()), false);
    for (const qsizetype row : positions)
        kept[size_t(row)] = true;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!kept[size_t(row)])
            sources.push_back(row);
    }
    // Each cycle of the permutation moves its rows one place each.
    std::vector<bool> placed(size_t(rows.size()), false);
    // Example: rows A B C D with positions [2, 0] give sources [2, 0, 1, 3]. The cycle from 0
    // moves C into 0, B into 2 and A into 1, and D stays where it is. The rows become C A B D, and
    // the resize leaves C A.
    for (qsizetype start = 0; start < rows.size(); ++start) {
        if (placed[size_t(start)])
            continue;
        // The start row is moved out first because its place is overwritten at once; it goes to
        // the last place of the cycle.
        CatalogEntry first = std::move(rows[start]);
        qsizetype place = start;
        for (qsizetype source = sources[size_t(place)]; source != start;
             source = sources[size_t(place)]) {
            rows[place] = std::move(rows[source]);
            placed[size_t(place)] = true;
            place = source;
        }
        rows[place] = std::move(first);
        placed[size_t(place)] = true;
    }
    // After the permutation the kept rows fill the front in order, so the resize drops exactly the
    // rows that were not kept.
    rows.resize(qsizetype(positions.size()));
}

// Rows are found by 32 bits of their folder's hash; a match is checked against the row.
quint32 folderHash(const QString& folder) {
    // The fixed seed gives a folder the same hash in the constructor and in ownRow; truncating to
    // 32 bits can make two folders collide.
    return quint32(qHash(folder, 0));
}

} // namespace

LocalSkillRows::LocalSkillRows(const QList<CatalogEntry>& rows, const QList<LocalSkill>& skills)
    : m_rows(rows) {
    m_ownRows.reserve(size_t(rows.size()));
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Only rows that hold a local skill are recorded, which lets ownRow dereference
        // `localSkill` without a check.
        if (const SharedOptional<LocalSkill>& local = rows[row].localSkill)
            m_ownRows.emplace_back(folderHash(local->containerPath), quint32(row));
    }
    // Sorting orders the pairs by hash and then by row, which ownRow's binary search relies on.
    std::sort(m_ownRows.begin(), m_ownRows.end());
    QList<const LocalSkill*> folded;
    for (const LocalSkill& skill : skills) {
        // A skill without its own row was merged away or dropped while the catalog was built.
        if (!ownRow(skill.containerPath))
            folded.append(&skill);
    }
    // Most catalogs fold no copy: then no row's de-duplication key is needed.
    if (folded.isEmpty())
        return;
    // insert replaces values, so a key repeated across rows would map to its last row.
    QHash<QString, qsizetype> rowsByDeduplicationKey;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (const std::optional<QString> key = rows[row].deduplicationKey())
            rowsByDeduplicationKey.insert(*key, row);
    }
    for (const LocalSkill* skill : std::as_const(folded)) {
        // A throwaway row holding only the skill yields the key that the skill's row would carry,
        // to be matched against the catalog's rows.
        CatalogEntry alone;
        alone.localSkill = *skill;
        // A row of a local skill alone always has one.
        const auto row = rowsByDeduplicationKey.constFind(*alone.deduplicationKey());
        // A skill whose key no row holds stays unmapped, and rowShowing gives none for it.
        if (row == rowsByDeduplicationKey.cend())
            continue;
        m_foldedRows.insert(skill->containerPath, *row);
        m_foldedFolders[*row].append(skill->containerPath);
    }
}

std::optional<qsizetype> LocalSkillRows::rowShowing(const QString& folder) const {
    if (const std::optional<qsizetype> row = ownRow(folder))
        return row;
    const auto row = m_foldedRows.constFind(folder);
    return row == m_foldedRows.cend() ? std::nullopt : std::optional(*row);
}

std::optional<qsizetype> LocalSkillRows::ownRow(const QString& folder) const {
    const quint32 hash = folderHash(folder);
    // Rows are never negative, so the pair (hash, 0) sorts before every pair of that hash, and
    // lower_bound lands on the first one.
    const auto first = std::lower_bound(m_ownRows.cbegin(), m_ownRows.cend(),
                                        std::pair<quint32, quint32>(hash, 0));
    for (auto candidate = first; candidate != m_ownRows.cend() && candidate->first == hash;
         ++candidate) {
        // The path comparison rules out a row that only shares the 32-bit hash.
        if (m_rows[candidate->second].localSkill->containerPath == folder)
            return qsizetype(candidate->second);
    }
    return std::nullopt;
}

CatalogStatus catalogStatus(const LocalSkill& local, const WorkspaceSkill* workspaceSkill,
                            const SkillBinding* binding, const GitRepositorySkill* repositorySkill,
                            const RepositoryInstallBinding* repositoryBinding) {
    // A repository install binding takes precedence over any workspace binding.
    if (repositoryBinding) {
        if (repositoryBinding->conflictSummary)
            return CatalogStatus::conflict;
        // An install whose repository skill is not in the list counts as installed.
        if (!repositorySkill)
            return CatalogStatus::installed;
        if (repositorySkill->hasPendingSourceUpdate)
            return CatalogStatus::updateAvailable;
        if (local.contentHash == repositorySkill->contentHash)
            return CatalogStatus::installed;
        // With local hash L and source hash S differing, an applied hash of S means only the local
        // copy changed, and an applied hash of L means only the source changed. Any other value
        // means both changed.
        const std::optional<QString>& applied = repositoryBinding->lastAppliedSourceHash;
        // Without a recorded applied hash the changed side cannot be told, so differing hashes
        // count as a conflict.
        if (!applied)
            return CatalogStatus::conflict;
        if (*applied == repositorySkill->contentHash)
            return CatalogStatus::modifiedLocally;
        if (*applied == local.contentHash)
            return CatalogStatus::updateAvailable;
        return CatalogStatus::conflict;
    }
    if (!binding || !workspaceSkill)
        return CatalogStatus::localOnly;
    if (binding->conflictSummary)
        return CatalogStatus::conflict;
    const QString& sharedHash = workspaceSkill->metadata.contentHash;
    if (local.contentHash == sharedHash)
        return binding->installedFromWorkspace ? CatalogStatus::installed : CatalogStatus::synced;
    // The same three-way comparison as above, with the last synced hash as the common base.
    if (!binding->lastSyncedHash)
        return CatalogStatus::conflict;
    if (*binding->lastSyncedHash == sharedHash)
        return CatalogStatus::modifiedLocally;
    if (*binding->lastSyncedHash == local.contentHash)
        return CatalogStatus::updateAvailable;
    return CatalogStatus::conflict;
}

CatalogEntry repositoryOnlyEntry(const GitRepositorySkill& skill,
                                 const QHash<QString, RepositoryInstallBinding>& installBindings) {
    CatalogEntry entry;
    entry.id = skill.id;
    entry.repositorySkill = skill;
    if (const RepositoryInstallBinding* binding = find(installBindings, skill.id))
        entry.repositoryBinding = *binding;
    // A conflict outranks a pending update, which outranks remoteOnly.
    if (entry.repositoryBinding && entry.repositoryBinding->conflictSummary)
        entry.status = CatalogStatus::conflict;
    else if (skill.hasPendingSourceUpdate)
        entry.status = CatalogStatus::updateAvailable;
    else
        entry.status = CatalogStatus::remoteOnly;
    return entry;
}

// Example: a managed local skill with a binding, a workspace skill, a non-remote status and a root
// name scores 100+20+10+4+2+1 = 137. A row without a local skill reaches at most 10+4+4+2+1 = 21,
// so any local row outranks it.
int entryPreferenceScore(const CatalogEntry& entry) {
    int score = 0;
    if (entry.localSkill) {
        score += 100;
        if (entry.localSkill->rootKind == SkillRootKind::veskManaged)
            score += 20;
    }
    if (entry.binding || entry.repositoryBinding)
        score += 10;
    if (entry.workspaceSkill)
        score += 4;
    if (entry.repositorySkill)
        score += 4;
    if (entry.status != CatalogStatus::remoteOnly)
        score += 2;
    if (entry.localRootName)
        score += 1;
    return score;
}

const CatalogEntry& preferredEntry(const CatalogEntry& kept, const CatalogEntry& candidate,
                                   const QCollator& collator) {
    const int keptScore = entryPreferenceScore(kept);
    const int candidateScore = entryPreferenceScore(candidate);
    if (keptScore != candidateScore)
        return keptScore > candidateScore ? kept : candidate;

    const std::optional<QDateTime> keptDate = kept.updatedAt();
    const std::optional<QDateTime> candidateDate = candidate.updatedAt();
    // A dated row beats an undated one.
    if (keptDate.has_value() != candidateDate.has_value())
        return keptDate ? kept : candidate;
    // Here both dates are present or both absent; when both are present, the later date wins.
    if (keptDate && *keptDate != *candidateDate)
        return *keptDate > *candidateDate ? kept : candidate;

    // Then the path that sorts first under the collator wins, and then the smaller id by code
    // points.
    if (const int order = collator.compare(kept.path(), candidate.path()); order != 0)
        return order < 0 ? kept : candidate;
    if (const int order = compareCodePoints(kept.id, candidate.id); order != 0)
        return order < 0 ? kept : candidate;
    return kept;
}

QList<CatalogEntry> buildCatalog(const CatalogInputs& inputs, const QCollator& collator) {
    // With the collaboration surface off, bindings and workspace skills are emptied. No local row
    // then links to a workspace skill, and no workspace-only rows appear.
    const bool collaboration = inputs.surfacePolicy.showsCollaborationSurface;
    const QList<SkillBinding> bindings = collaboration ? inputs.bindings : QList<SkillBinding>();
    const QList<WorkspaceSkill> workspaceSkills =
        collaboration ? inputs.workspaceSkills : QList<WorkspaceSkill>();

    QHash<QString, SkillBinding> bindingsByLocalPath;
    QHash<QString, SkillBinding> bindingsByWorkspaceSkill;
    for (const SkillBinding& binding : bindings) {
        insertFirst(bindingsByLocalPath, binding.localPath, binding);
        insertFirst(bindingsByWorkspaceSkill, binding.workspaceSkillID, binding);
    }
    QHash<QString, RepositoryInstallBinding> installBindingsByDirectory;
    QHash<QString, RepositoryInstallBinding> installBindingsByRepositorySkill;
    for (const RepositoryInstallBinding& binding : inputs.repositoryBindings) {
        // Directories are keyed by resolved path to match the resolved local folder looked up in
        // the loop below.
        insertFirst(installBindingsByDirectory, resolvedPath(binding.localPath), binding);
        insertFirst(installBindingsByRepositorySkill, binding.repositorySkillID, binding);
    }
    QHash<QString, WorkspaceSkill> workspaceSkillsByID;
    for (const WorkspaceSkill& skill : workspaceSkills)
        insertFirst(workspaceSkillsByID, skill.metadata.workspaceSkillID, skill);
    QHash<QString, GitRepositorySkill> repositorySkillsByID;
    for (const GitRepositorySkill& skill : inputs.gitRepositorySkills)
        insertFirst(repositorySkillsByID, skill.id, skill);
    QHash<QUuid, QString> rootNamesByID;
    for (const SkillRoot& root : inputs.roots)
        insertFirst(rootNamesByID, root.id, root.name);

    QList<CatalogEntry> rows;
    // This is an upper bound, since de-duplication can only remove rows.
    rows.reserve(inputs.localSkills.size() + workspaceSkills.size() +
                 inputs.gitRepositorySkills.size());
    QSet<QString> claimedWorkspaceSkills;
    QSet<QString> claimedRepositorySkills;

    // The rows point into the scanned list instead of holding copies of its records.
    const SharedParts<QList<LocalSkill>> localSkills(inputs.localSkills);
    for (const LocalSkill& local : *localSkills) {
        const SkillBinding* binding = find(bindingsByLocalPath, local.containerPath);
        const WorkspaceSkill* workspaceSkill =
            binding ? find(workspaceSkillsByID, binding->workspaceSkillID) : nullptr;
        // Resolving a path asks the file system, so it is skipped when nothing could match.
        const RepositoryInstallBinding* installBinding =
            installBindingsByDirectory.isEmpty()
                ? nullptr
                : find(installBindingsByDirectory, resolvedPath(local.containerPath));
        const GitRepositorySkill* repositorySkill =
            installBinding ? find(repositorySkillsByID, installBinding->repositorySkillID)
                           : nullptr;

        CatalogEntry entry;
        // The id comes from the workspace skill first, then the repository skill, then the local
        // skill.
        if (workspaceSkill)
            entry.id = workspaceSkill->metadata.workspaceSkillID;
        else if (repositorySkill)
            entry.id = repositorySkill->id;
        else
            entry.id = local.id;
        entry.localSkill = SharedOptional<LocalSkill>(localSkills, local);
        if (workspaceSkill) {
            entry.workspaceSkill = *workspaceSkill;
            claimedWorkspaceSkills.insert(workspaceSkill->metadata.workspaceSkillID);
        }
        if (repositorySkill) {
            entry.repositorySkill = *repositorySkill;
            claimedRepositorySkills.insert(repositorySkill->id);
        }
        if (installBinding)
            entry.repositoryBinding = *installBinding;
        if (const auto root = rootNamesByID.constFind(local.rootID); root != rootNamesByID.cend())
            entry.localRootName = *root;
        if (binding)
            entry.binding = *binding;
        entry.status =
            catalogStatus(local, workspaceSkill, binding, repositorySkill, installBinding);
        rows.append(std::move(entry));
    }

    for (const WorkspaceSkill& skill : workspaceSkills) {
        // A workspace skill already attached to a local row gets no row of its own.
        if (claimedWorkspaceSkills.contains(skill.metadata.workspaceSkillID))
            continue;
        CatalogEntry entry;
        entry.id = skill.metadata.workspaceSkillID;
        entry.workspaceSkill = skill;
        // A workspace-only row still carries its binding, looked up by workspace skill id.
        if (const SkillBinding* binding =
                find(bindingsByWorkspaceSkill, skill.metadata.workspaceSkillID))
            entry.binding = *binding;
        entry.status = CatalogStatus::remoteOnly;
        rows.append(std::move(entry));
    }

    for (const GitRepositorySkill& skill : inputs.gitRepositorySkills) {
        if (!claimedRepositorySkills.contains(skill.id))
            rows.append(repositoryOnlyEntry(skill, installBindingsByRepositorySkill));
    }

    // De-duplication runs before the id check, so the preferred row of a key is the one that
    // competes for its id.
    std::vector<qsizetype> positions = deduplicatedPositions(rows, collator);
    dropRowsWithTakenIds(positions, rows);
    // Sorting positions compares rows that have not moved yet; keepRowsAt then applies the order
    // in one pass of moves.
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return collator.compare(rows[a].displayName(), rows[b].displayName()) < 0;
    });
    keepRowsAt(rows, positions);
    return rows;
}
