/*
 * Reconciles each skill binding with the shared workspace in one pass. Lookup tables are built
 * from the local copies, the shared packages and the roots, and each binding then goes through a
 * fixed chain of checks. When only one side changed since the last synchronisation, the store is
 * asked to publish or to apply. The result starts as a copy of the input bindings and each step
 * edits its binding in place, so the output keeps the input order. Conflict summaries go through
 * setConflict, and a store failure is caught per binding, so it only sets that binding's summary.
 */
#include "workspace/SyncCoordinator.h"

#include "library/VeskError.h"
#include "workspace/WorkspaceStore.h"

#include <QHash>

#include <type_traits>
#include <utility>

namespace {

// The three fixed conflict summaries. setConflict compares summaries by text, so the same string
// set again keeps a user's acknowledgement of it from one pass to the next.
const QString kPackageMissing = QStringLiteral("Workspace package is missing.");
const QString kLocalCopyMissing = QStringLiteral("Local copy is missing.");
const QString kEditsDiverged =
    QStringLiteral("Local and workspace edits diverged after the last sync.");

// A table by key where the first of repeated keys wins: a package folder copied inside the
// shared folder repeats its ID, and that must not stop the reconciliation.
template <typename T, typename Key> auto firstByKey(const QList<T>& items, Key key) {
    // The key type is whatever the key function returns, without reference or const, so one
    // template serves paths, workspace skill IDs and root UUIDs. Values point into `items`, so the
    // table is valid only while that list lives unchanged.
    QHash<std::decay_t<std::invoke_result_t<Key, const T&>>, const T*> table;
    for (const T& item : items) {
        // Checking before inserting is what makes the first occurrence win; a bare insert would
        // let a later item replace it. Example: A(id 1), B(id 1), C(id 2) give {1→A, 2→C}.
        if (!table.contains(key(item)))
            table.insert(key(item), &item);
    }
    return table;
}

// Drops a queued review wherever the binding's state makes one meaningless: a missing side, sync
// turned off, hashes equal again, or a divergence.
void clearReview(SkillBinding& binding) {
    binding.pendingWorkspaceReview.reset();
}

} // namespace

// Only a change of summary forgets the acknowledgement. Example: with dismissed "X" and summary
// "X", setting "X" again keeps the dismissal, while setting "Y" or none drops it. Setting none on
// an already clear summary also keeps it.
void setConflict(SkillBinding& binding, const std::optional<QString>& summary) {
    if (binding.conflictSummary != summary)
        binding.dismissedConflictSummary.reset();
    binding.conflictSummary = summary;
}

// The store performs every publish and apply; the clock supplies lastSyncAt and the review times.
SyncCoordinator::SyncCoordinator(std::shared_ptr<WorkspaceStore> workspaceStore,
                                 std::shared_ptr<const Clock> clock)
    : m_workspaceStore(std::move(workspaceStore))
    , m_clock(std::move(clock)) {}

// The checks run in a fixed order: package present, local copy present, sync on, hashes equal, a
// recorded sync hash, then which side moved. The first check that settles a binding ends its turn,
// so a later rule never overrides an earlier one.
SyncReconciliation SyncCoordinator::reconcile(const QList<LocalSkill>& localSkills,
                                              const QList<WorkspaceSkill>& workspaceSkills,
                                              const QList<SkillRoot>& roots,
                                              const std::optional<WorkspaceConfig>& workspace,
                                              const QList<SkillBinding>& bindings) {
    // Without a workspace the input bindings come back unchanged, with no messages and
    // filesChanged false.
    SyncReconciliation result{bindings, {}, false};
    if (!workspace)
        return result;

    // Local copies are matched by container path and packages by workspace skill ID, the two keys
    // a binding stores.
    const auto localByPath =
        firstByKey(localSkills, [](const LocalSkill& skill) { return skill.containerPath; });
    const auto packageByID =
        firstByKey(workspaceSkills, [](const WorkspaceSkill& skill) { return skill.id(); });
    const auto rootByID = firstByKey(roots, [](const SkillRoot& root) { return root.id; });

    for (SkillBinding& binding : result.bindings) {
        // QHash::value gives a null pointer for an absent key; that is how a missing package or
        // local copy is found.
        const WorkspaceSkill* package = packageByID.value(binding.workspaceSkillID);
        if (!package) {
            setConflict(binding, kPackageMissing);
            clearReview(binding);
            continue;
        }
        const LocalSkill* local = localByPath.value(binding.localPath);
        if (!local) {
            setConflict(binding, kLocalCopyMissing);
            clearReview(binding);
            continue;
        }
        // A binding with sync off counts as settled. It loses its conflict and review but keeps
        // its last synced hash and revision.
        if (!binding.syncEnabled) {
            setConflict(binding, std::nullopt);
            clearReview(binding);
            continue;
        }

        const QString& localHash = local->contentHash;
        const QString& sharedHash = package->metadata.contentHash;
        // Equal hashes mean both sides agree, whatever happened before. The binding then takes
        // this hash and the package revision as its new sync point, even when both sides changed
        // to the same content.
        if (localHash == sharedHash) {
            setConflict(binding, std::nullopt);
            clearReview(binding);
            binding.lastSyncedHash = localHash;
            binding.lastSyncedRevision = package->metadata.revision;
            binding.lastSyncAt = m_clock->now();
            continue;
        }
        // With no recorded sync hash there is no base to tell which side moved, so the binding is
        // left exactly as it was, conflict and review included.
        if (!binding.lastSyncedHash)
            continue;
        // Example with base h1: local h2 and shared h1 means only the local copy changed, so it is
        // published. Local h1 and shared h3 means only the package changed. Local h2 and shared h3
        // is a conflict. Both sides equal to the base cannot reach here, since the hashes would
        // then match.
        const bool localChanged = localHash != *binding.lastSyncedHash;
        const bool sharedChanged = sharedHash != *binding.lastSyncedHash;

        if (localChanged && sharedChanged) {
            setConflict(binding, kEditsDiverged);
            clearReview(binding);
            result.messages.append(QStringLiteral("Conflict detected for ") + local->name);
        } else if (localChanged) {
            try {
                // The store returns the whole new binding, which replaces this one. On a throw the
                // old binding stays, and only its conflict summary becomes the failure message.
                binding = m_workspaceStore->publishSkill(*local, binding, *workspace);
                result.messages.append(QStringLiteral("Published local changes for ") +
                                       local->name);
                result.filesChanged = true;
            } catch (const VeskError& failure) {
                setConflict(binding, failure.message());
            }
        } else if (binding.autoApplyRemoteUpdates) {
            // The preferred root wins, else the root the local copy was found in.
            const SkillRoot* root = rootByID.value(binding.preferredRootID.value_or(local->rootID));
            // Without its root the update waits, silently, until the root is back.
            if (!root)
                continue;
            try {
                // As with publishing, the returned binding replaces this one, and a failure only
                // sets the conflict summary.
                binding = m_workspaceStore->applyWorkspaceUpdateToBoundCopy(*package, *local, *root,
                                                                            binding);
                result.messages.append(QStringLiteral("Applied workspace update for ") +
                                       package->metadata.name);
                result.filesChanged = true;
            } catch (const VeskError& failure) {
                setConflict(binding, failure.message());
            }
        } else if (binding.installedFromWorkspace) {
            // The package changed, nothing is auto-applied, and the local copy did not change. A
            // copy installed from the workspace gets a review queued; any other copy is left as it
            // is.
            const std::optional<WorkspacePendingReview> before = binding.pendingWorkspaceReview;
            // The same revision keeps its review, read and deferral marks included.
            if (!before || before->remoteRevision != package->metadata.revision ||
                before->remoteContentHash != sharedHash) {
                // A new review is unread and stamped now; the trailing empty values leave its
                // remaining marks unset.
                binding.pendingWorkspaceReview = WorkspacePendingReview{
                    package->metadata.revision, sharedHash, m_clock->now(), true, {}, {}};
            }
            // A message is added only when the review actually changed, so a revision already
            // waiting is announced once, not on every pass.
            if (binding.pendingWorkspaceReview != before)
                result.messages.append(QStringLiteral("Workspace update ready for review for ") +
                                       package->metadata.name);
        }
    }
    // Bindings that were skipped come back exactly as given.
    return result;
}
