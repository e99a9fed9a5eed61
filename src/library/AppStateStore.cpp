/*
 * Combines the app state saved under a legacy folder with the one saved under the current folder.
 * combine first passes each state through migrateLegacyState, which rebases every stored path from
 * the legacy folder to the current one and replaces the old name in a few texts. mergeLegacyState
 * then merges the two field by field, with current's values winning. mergeRoots and prefersRoot
 * settle roots that resolve to the same place.
 */
#include "library/AppStateStore.h"

#include "library/FileHelpers.h"
#include "library/TextUtilities.h"

#include <QSet>

namespace {

// Keeps the first element of each key, current's before legacy's.
template <typename Record, typename Key>
QList<Record> mergeKeyed(const QList<Record>& current, const QList<Record>& legacy, Key key) {
    // The seen set spans both lists, so a duplicate key inside current is dropped as well. For
    // keys [a, b, a] and [b, c], the result is [a, b, c].
    QList<Record> result;
    QSet<QString> seen;
    for (const QList<Record>* list : {&current, &legacy}) {
        for (const Record& record : *list) {
            const QString recordKey = key(record);
            if (seen.contains(recordKey))
                continue;
            seen.insert(recordKey);
            result.append(record);
        }
    }
    return result;
}

// Roots are not counted. A state that holds only roots still counts as empty when the pause flags
// are merged.
bool holdsContent(const PersistedAppState& state) {
    return state.workspace || !state.bindings.isEmpty() || !state.repositoryBindings.isEmpty() ||
           !state.gitSources.isEmpty() || !state.experimentOverrides.isEmpty();
}

} // namespace

// Current is migrated too, since it may still hold paths under the legacy folder. With no current,
// the merge starts from the empty state; with no legacy, the migrated current is returned alone.
PersistedAppState StoredStateFormat<PersistedAppState>::combine(
    const std::optional<PersistedAppState>& current, const std::optional<PersistedAppState>& legacy,
    const QString& legacyFolder, const QString& currentFolder) {
    const PersistedAppState base = current
                                       ? migrateLegacyState(*current, legacyFolder, currentFolder)
                                       : PersistedAppState::empty();
    if (!legacy)
        return base;
    return mergeLegacyState(base, migrateLegacyState(*legacy, legacyFolder, currentFolder));
}

// Plain string prefix matching, with no link resolution. With legacy /h/Old and current /h/New,
// /h/Old/x becomes /h/New/x, while /h/Older stays unchanged because of the appended '/'.
QString rebasedPath(const QString& path, const QString& legacyFolder,
                    const QString& currentFolder) {
    if (legacyFolder == currentFolder)
        return path;
    if (path == legacyFolder)
        return currentFolder;
    if (path.startsWith(legacyFolder + u'/'))
        return currentFolder + path.mid(legacyFolder.size());
    return path;
}

// An identifier is either an absolute path or "<prefix>:/path". For "repo:/h/Old/s", the slash
// after the colon stays with the path, so the result is "repo:/h/New/s". Anything else is returned
// unchanged.
QString rebasedIdentifier(const QString& identifier, const QString& legacyFolder,
                          const QString& currentFolder) {
    if (identifier.startsWith(u'/'))
        return rebasedPath(identifier, legacyFolder, currentFolder);
    const qsizetype colon = identifier.indexOf(QStringLiteral(":/"));
    if (colon < 0)
        return identifier;
    return identifier.left(colon + 1) +
           rebasedPath(identifier.mid(colon + 1), legacyFolder, currentFolder);
}

PersistedAppState migrateLegacyState(PersistedAppState state, const QString& legacyFolder,
                                     const QString& currentFolder) {
    const auto rebase = [&](const QString& path) {
        return rebasedPath(path, legacyFolder, currentFolder);
    };
    const auto rebaseIdentifier = [&](const QString& identifier) {
        return rebasedIdentifier(identifier, legacyFolder, currentFolder);
    };

    for (SkillRoot& root : state.roots) {
        root.path = rebase(root.path);
        // Names and notes are renamed only on the managed-library root; other roots keep their
        // text.
        if (root.kind == SkillRootKind::veskManaged) {
            root.name.replace(QStringLiteral("Trellik"), QStringLiteral("Vesk"));
            if (root.note)
                root.note->replace(QStringLiteral("Trellik"), QStringLiteral("Vesk"));
        }
    }
    for (SkillBinding& binding : state.bindings)
        binding.localPath = rebase(binding.localPath);
    for (QString& folder : state.removedLinkFolders)
        folder = rebase(folder);
    for (RepositoryInstallBinding& binding : state.repositoryBindings) {
        binding.repositorySkillID = rebaseIdentifier(binding.repositorySkillID);
        binding.localPath = rebase(binding.localPath);
        for (QString& link : binding.linkedPaths)
            link = rebase(link);
    }
    if (state.lastSelectedEntryID)
        state.lastSelectedEntryID = rebaseIdentifier(*state.lastSelectedEntryID);
    for (GitRepositorySource& source : state.gitSources)
        source.checkoutPath = rebase(source.checkoutPath);
    if (state.workspace) {
        state.workspace->path = rebase(state.workspace->path);
        if (state.workspace->hostedHubPath)
            state.workspace->hostedHubPath = rebase(*state.workspace->hostedHubPath);
    }
    if (state.hostedCollaborationRuntime.hubRootPath)
        state.hostedCollaborationRuntime.hubRootPath =
            rebase(*state.hostedCollaborationRuntime.hubRootPath);

    QString& scheme = state.hostedCollaborationPlan.redirectScheme;
    // The comparison trims and lowercases the scheme, so " TRELLIK " is also replaced. Any other
    // scheme is kept exactly as stored.
    if (trimmedWhitespaceAndNewlines(scheme).toLower() == u"trellik")
        scheme = QStringLiteral("vesk");
    return state;
}

PersistedAppState mergeLegacyState(const PersistedAppState& current,
                                   const PersistedAppState& legacy) {
    PersistedAppState result;
    result.roots = mergeRoots(current.roots, legacy.roots);
    // Optional fields take current's value when it is set, and legacy's otherwise.
    result.workspace = current.workspace ? current.workspace : legacy.workspace;
    result.bindings =
        mergeKeyed(current.bindings, legacy.bindings, [](const SkillBinding& binding) {
            // The key uses the resolved local path, so the same folder spelled two ways counts
            // once.
            return binding.workspaceSkillID + u'|' + resolvedPath(binding.localPath);
        });
    result.repositoryBindings = mergeKeyed(
        current.repositoryBindings, legacy.repositoryBindings,
        [](const RepositoryInstallBinding& binding) { return resolvedPath(binding.localPath); });
    // A pause saved only in the legacy state applies only when current holds none of the content
    // that holdsContent checks.
    result.isSyncPaused = current.isSyncPaused || (!holdsContent(current) && legacy.isSyncPaused);
    result.lastSelectedEntryID =
        current.lastSelectedEntryID ? current.lastSelectedEntryID : legacy.lastSelectedEntryID;
    // Legacy's overrides are copied first and current's are inserted over them, so current's value
    // wins for a key both hold.
    result.experimentOverrides = legacy.experimentOverrides;
    result.experimentOverrides.insert(current.experimentOverrides);
    result.gitSources =
        mergeKeyed(current.gitSources, legacy.gitSources, [](const GitRepositorySource& source) {
            // A missing tracked subpath keys as an empty string, so "no subpath" and an empty one
            // collide.
            return source.remoteURL + u'|' + source.branch + u'|' +
                   source.normalizedTrackedSubpath().value_or(QString());
        });
    // A plan equal to the default, or a runtime equal to empty, counts as unset, and legacy's
    // value is taken instead.
    result.hostedCollaborationPlan = current.hostedCollaborationPlan == HostedCollaborationPlan()
                                         ? legacy.hostedCollaborationPlan
                                         : current.hostedCollaborationPlan;
    result.hostedCollaborationRuntime =
        current.hostedCollaborationRuntime == HostedCollaborationRuntimeState::empty()
            ? legacy.hostedCollaborationRuntime
            : current.hostedCollaborationRuntime;
    // Completion flags are ORed, so a step finished under either folder stays finished.
    result.completedFirstLaunchOnboarding =
        current.completedFirstLaunchOnboarding || legacy.completedFirstLaunchOnboarding;
    result.completedSkillDirectoryMigration =
        current.completedSkillDirectoryMigration || legacy.completedSkillDirectoryMigration;
    result.removedLinkFolders =
        mergeKeyed(current.removedLinkFolders, legacy.removedLinkFolders, resolvedPath);
    return result;
}

// Current's roots keep their order, and duplicates among them are not merged. Each legacy root
// either replaces the root at its resolved place when preferred, or is appended when no root is
// there.
QList<SkillRoot> mergeRoots(const QList<SkillRoot>& current, const QList<SkillRoot>& legacy) {
    QList<SkillRoot> result = current;
    for (const SkillRoot& candidate : legacy) {
        const QString place = resolvedPath(candidate.path);
        const auto existing =
            std::find_if(result.begin(), result.end(),
                         [&](const SkillRoot& root) { return resolvedPath(root.path) == place; });
        if (existing == result.end())
            result.append(candidate);
        else if (prefersRoot(candidate, *existing))
            *existing = candidate;
    }
    return result;
}

// Tie-breaks in order: user-added beats auto-detected, then enabled beats disabled, then a note
// wins only over no note. Otherwise the later scan decides, even when only the existing root has a
// note. A candidate with no scan time never wins at this last step, while one with a scan time
// beats an existing root that has none.
bool prefersRoot(const SkillRoot& candidate, const SkillRoot& existing) {
    if (candidate.isAutoDetected != existing.isAutoDetected)
        return !candidate.isAutoDetected;
    if (candidate.enabled != existing.enabled)
        return candidate.enabled;
    const bool candidateHasNote = candidate.note && !candidate.note->isEmpty();
    const bool existingHasNote = existing.note && !existing.note->isEmpty();
    if (candidateHasNote && !existingHasNote)
        return true;
    if (!candidate.lastScannedAt)
        return false;
    return !existing.lastScannedAt || *candidate.lastScannedAt > *existing.lastScannedAt;
}
