/*
 * Derives a catalog row's shown values from its up to three skill records. Most accessors take the
 * first present record in the order local, workspace, repository and return a reference into it.
 * When no record is present they fall back to a function-local static, so the reference stays
 * valid after the call. tool() and primarySourceKind rank the repository above the workspace
 * instead. featureKey and deduplicationKey build string keys from the same records.
 * recoverySuggestions picks advice from the repository binding first, then from the skill binding.
 */
#include "library/CatalogEntry.h"

#include "library/JsonSupport.h"

namespace {

// A shared empty string, so the accessors can return a reference when no record is present; a
// local temporary would dangle once the call returns.
const QString& emptyText() {
    static const QString text;
    return text;
}

// Case-insensitive, so "Missing" or "MISSING" in a conflict summary also selects the missing-copy
// advice.
bool mentionsMissing(const QString& summary) {
    return summary.contains(u"missing", Qt::CaseInsensitive);
}

} // namespace

// The fallback is a static so that its reference outlives the call; a present record with an empty
// name still wins over it.
const QString& CatalogEntry::displayName() const {
    static const QString untitled = QStringLiteral("Untitled Skill");
    if (localSkill)
        return localSkill->name;
    if (workspaceSkill)
        return workspaceSkill->metadata.name;
    if (repositorySkill)
        return repositorySkill->name;
    return untitled;
}

const QString& CatalogEntry::summary() const {
    if (localSkill)
        return localSkill->summary;
    if (workspaceSkill)
        return workspaceSkill->metadata.summary;
    if (repositorySkill)
        return repositorySkill->summary;
    return emptyText();
}

const QString& CatalogEntry::body() const {
    if (localSkill)
        return localSkill->body;
    if (workspaceSkill)
        return workspaceSkill->body;
    if (repositorySkill)
        return repositorySkill->body;
    return emptyText();
}

const QString& CatalogEntry::slug() const {
    static const QString unknown = QStringLiteral("unknown");
    if (localSkill)
        return localSkill->slug;
    if (workspaceSkill)
        return workspaceSkill->metadata.slug;
    if (repositorySkill)
        return repositorySkill->slug;
    return unknown;
}

const QString& CatalogEntry::path() const {
    if (localSkill)
        return localSkill->containerPath;
    if (workspaceSkill)
        return workspaceSkill->packagePath;
    if (repositorySkill)
        return repositorySkill->containerPath;
    return emptyText();
}

std::optional<QDateTime> CatalogEntry::updatedAt() const {
    // A local skill whose file date is unreadable defers to the other sides.
    if (localSkill && localSkill->lastModifiedAt)
        return localSkill->lastModifiedAt;
    // The workspace date is returned as it stands, so the repository date is reached only when
    // there is no workspace record.
    if (workspaceSkill)
        return workspaceSkill->metadata.updatedAt;
    if (repositorySkill)
        return repositorySkill->lastModifiedAt;
    return std::nullopt;
}

// Here the repository outranks the workspace, and a local record whose tool is generic defers: a
// generic local skill beside a repository record gives the repository's tool.
ToolKind CatalogEntry::tool() const {
    if (localSkill && localSkill->tool != ToolKind::generic)
        return localSkill->tool;
    if (repositorySkill)
        return repositorySkill->tool;
    if (workspaceSkill)
        return workspaceSkill->metadata.sourceTool;
    return ToolKind::generic;
}

// Each kind of key has its own prefix, so keys of different kinds differ: a local skill at /a/b
// gives "local:/a/b", a repository skill gives "repo:" plus its source UUID, ":" and its container
// path, and an entry with no record gives "catalog:" plus its id.
QString CatalogEntry::featureKey() const {
    if (localSkill)
        return localFeatureKey(localSkill->containerPath);
    if (workspaceSkill)
        return QStringLiteral("workspace:") + workspaceSkill->metadata.workspaceSkillID;
    if (repositorySkill)
        return QStringLiteral("repo:") + uuidToJson(repositorySkill->sourceID) + u':' +
               repositorySkill->containerPath;
    return QStringLiteral("catalog:") + id;
}

// Static, so a caller that holds only a path can build the same key featureKey gives for an entry
// whose local skill lives there.
QString CatalogEntry::localFeatureKey(const QString& containerPath) {
    return QStringLiteral("local:") + containerPath;
}

std::optional<QString> CatalogEntry::deduplicationKey() const {
    const QString* hash = nullptr;
    // Walks the present sides in order and remembers the first hash; any later side with a
    // different hash ends the walk with no key. For example, local and repository hashes both
    // "abc" with slug "My-Skill" give "my-skill|abc", and an entry with no side gives none.
    for (const QString* side : {localSkill ? &localSkill->contentHash : nullptr,
                                workspaceSkill ? &workspaceSkill->metadata.contentHash : nullptr,
                                repositorySkill ? &repositorySkill->contentHash : nullptr}) {
        if (!side)
            continue;
        if (hash && *hash != *side)
            return std::nullopt;
        hash = side;
    }
    if (!hash)
        return std::nullopt;
    return slug().toLower() + u'|' + *hash;
}

// An entry with neither a repository nor a workspace record counts as a local root, even without a
// local record.
CatalogSourceKind CatalogEntry::primarySourceKind() const {
    if (repositorySkill)
        return CatalogSourceKind::github;
    if (workspaceSkill)
        return CatalogSourceKind::workspace;
    return CatalogSourceKind::localRoot;
}

QString CatalogEntry::sourceLabel() const {
    switch (primarySourceKind()) {
    case CatalogSourceKind::github:
        // This case reads repositorySkill directly; primarySourceKind gives github only when that
        // record is present.
        return repositorySkill->sourceName;
    case CatalogSourceKind::localRoot:
        // Used when the entry carries no root name.
        return localRootName.value_or(QStringLiteral("Local Directory"));
    case CatalogSourceKind::workspace:
        return QStringLiteral("Workspace");
    }
    // Reached only for a value outside the three cases.
    return {};
}

// When the repository binding has a conflict, its advice is given alone; the skill binding is
// looked at only when it has none.
QStringList CatalogEntry::recoverySuggestions() const {
    if (repositoryBinding && repositoryBinding->conflictSummary) {
        if (mentionsMissing(*repositoryBinding->conflictSummary))
            return {QStringLiteral("Reinstall the GitHub skill to recreate the editable local copy "
                                   "and its linked app directories."),
                    QStringLiteral("If you intentionally removed the install, remove or reinstall "
                                   "the linked GitHub binding from the detail view.")};
        return {QStringLiteral(
                    "Decide whether the installed local edits or the GitHub source should win."),
                QStringLiteral("Use the GitHub panel to reinstall from the source if you want to "
                               "reset the local linked copy.")};
    }
    // A conflict that was dismissed with this same summary gives no advice, while a summary that
    // differs from the dismissed one shows again.
    if (binding && binding->conflictSummary &&
        binding->conflictSummary != binding->dismissedConflictSummary) {
        const bool missing = mentionsMissing(*binding->conflictSummary);
        // A missing-side conflict with no local record asks for the local copy. With a local
        // record but no workspace record, it asks about the shared package. Otherwise, or when
        // nothing is missing, the general comparison advice is given.
        if (missing && !localSkill)
            return {
                QStringLiteral(
                    "Install or recreate a local copy before you re-enable sync for this skill."),
                QStringLiteral("Once the local copy exists again, refresh Vesk so the binding "
                               "can recover cleanly.")};
        if (missing && !workspaceSkill)
            return {QStringLiteral(
                        "Republish the local skill if the shared package should exist again."),
                    QStringLiteral("If the workspace package was intentionally removed, disable "
                                   "sync for this binding to clear the warning.")};
        return {QStringLiteral("Compare the local and shared copies in Finder before you "
                               "overwrite either side."),
                QStringLiteral("Resolve the markdown manually, then save or publish the version "
                               "you want to keep."),
                QStringLiteral("Leave auto-apply off until both copies match again.")};
    }
    // No conflict on either binding, so the list is empty.
    return {};
}
