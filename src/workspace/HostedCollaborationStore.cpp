/*
 * Keeps a hub's directory manifest, which holds one row per workspace folder found under the hub's
 * "workspaces" folder. refreshHubDirectory finds the hub, loads or creates its manifest, rebuilds
 * the rows from each readable workspace folder through buildRows and directoryEntry, and writes
 * the manifest back only when the provider, the access mode or the rows differ. Only a row's
 * summary carries over from the stored row with the same workspace id; everything else is read
 * from the workspace's own manifest and store. Times are cut to whole seconds so that an unchanged
 * hub compares equal and is not rewritten.
 */
#include "workspace/HostedCollaborationStore.h"

#include "library/FileHelpers.h"
#include "library/Frontmatter.h"
#include "library/JsonSupport.h"
#include "library/StorageLocations.h"
#include "library/TextUtilities.h"
#include "library/VeskError.h"
#include "library/WorkspaceFiles.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

const QString kWorkspacesFolderName = QStringLiteral("workspaces");
const QString kNoSummary = QStringLiteral("No summary yet.");
const QString kUnknownOwnerID = QStringLiteral("unknown-owner");
const QString kUnknownOwnerName = QStringLiteral("Unknown Owner");
// How many skill names a row previews, taken from the start of the workspace's skill list.
constexpr qsizetype kPreviewedSkills = 3;

// Paths go through the local file name encoding both ways, so names with non-ASCII characters
// survive the round trip.
fs::path toFs(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The real folders directly inside the hub's "workspaces" folder, in the order the file system
// lists them; hidden entries and links are left out, since others may write to the hub. Empty
// when the folder is a link or cannot be listed completely.
QStringList workspaceFolders(const QString& hub) {
    const fs::path folder = toFs(childPath(hub, kWorkspacesFolderName));
    std::error_code ec;
    // symlink_status does not follow a link, so a "workspaces" folder that is a link, or is
    // missing, yields no folders.
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return {};
    QStringList folders;
    fs::directory_iterator listing(folder, ec);
    // A listing error ends the loop and, below, throws away the folders gathered so far; an error
    // reading one entry's status only skips that entry.
    for (const fs::directory_iterator end; !ec && listing != end; listing.increment(ec)) {
        const QString path = fromFs(listing->path());
        std::error_code statusError;
        const fs::file_status status = listing->symlink_status(statusError);
        if (!statusError && fs::is_directory(status) && !lastPathComponent(path).startsWith(u'.'))
            folders.append(path);
    }
    if (ec)
        return {};
    return folders;
}

// An unreadable manifest gives nullopt instead of a thrown VeskError, so one bad folder does not
// stop a rebuild.
std::optional<WorkspaceManifest> readableWorkspaceManifest(const QString& folder) {
    try {
        return readWorkspaceManifest(folder);
    } catch (const VeskError&) {
        return std::nullopt;
    }
}

// The member who joined first; among equal times the one listed first.
const WorkspaceMemberProfile* earliestJoined(const QList<WorkspaceMemberProfile>& members) {
    // The strict comparison keeps the earlier member on a tie; an empty list gives null.
    const WorkspaceMemberProfile* earliest = nullptr;
    for (const WorkspaceMemberProfile& member : members) {
        if (!earliest || member.joinedAt < earliest->joinedAt)
            earliest = &member;
    }
    return earliest;
}

// The workspace's place below its hub's "workspaces" folder; the hub is the folder two levels
// above the workspace unless the config names it.
QString workspaceRelativePath(const WorkspaceConfig& workspace) {
    // With path /h/workspaces/alpha and no hub named, the hub is /h and the result is "alpha";
    // when relativePath gives no value, only the last path component is used.
    const QString path = standardizedPath(workspace.path);
    const QString hub =
        workspace.hostedHubPath ? *workspace.hostedHubPath : parentFolder(parentFolder(path));
    return relativePath(path, childPath(hub, kWorkspacesFolderName))
        .value_or(lastPathComponent(path));
}

} // namespace

HostedCollaborationStore::HostedCollaborationStore(std::shared_ptr<WorkspaceStore> workspaceStore,
                                                   std::optional<QString> defaultHubRootURL,
                                                   std::shared_ptr<const Clock> clock,
                                                   QCollator collator)
    : m_workspaceStore(std::move(workspaceStore))
    , m_defaultHubRootURL(std::move(defaultHubRootURL))
    , m_clock(std::move(clock))
    , m_collator(std::move(collator)) {}

QString HostedCollaborationStore::hubRootURL(const HostedCollaborationRuntimeState& runtime) const {
    // The runtime's hub path wins when it still has text after trimming; then the default given at
    // construction; then hostedCollaborationDirectoryURL().
    if (runtime.hubRootPath) {
        const QString path = trimmedWhitespaceAndNewlines(*runtime.hubRootPath);
        if (!path.isEmpty())
            return path;
    }
    if (m_defaultHubRootURL)
        return *m_defaultHubRootURL;
    return hostedCollaborationDirectoryURL();
}

HostedWorkspaceDirectoryManifest
HostedCollaborationStore::loadOrCreateManifest(const HostedCollaborationRuntimeState& runtime,
                                               const HostedCollaborationPlan& plan) {
    return loadOrCreateManifestIn(hubRootURL(runtime), plan);
}

HostedWorkspaceDirectoryManifest
HostedCollaborationStore::loadOrCreateManifestIn(const QString& hub,
                                                 const HostedCollaborationPlan& plan) {
    // Both folders are made before reading, so a new hub gets them. A stored manifest is returned
    // as it stands, even when its provider or access mode differ from the plan;
    // refreshHubDirectory reconciles those. A new one starts at schema version 1 with no rows and
    // is written at once.
    ensureDirectoryExists(hub);
    ensureDirectoryExists(childPath(hub, kWorkspacesFolderName));
    if (std::optional<HostedWorkspaceDirectoryManifest> stored = readHostedDirectoryManifest(hub))
        return std::move(*stored);

    HostedWorkspaceDirectoryManifest manifest;
    manifest.schemaVersion = 1;
    manifest.provider = plan.provider;
    manifest.accessMode = plan.accessMode;
    manifest.createdAt = wholeSeconds(m_clock->now());
    manifest.updatedAt = manifest.createdAt;
    writeHostedDirectoryManifest(manifest, hub);
    return manifest;
}

HostedWorkspaceDirectoryEntry HostedCollaborationStore::directoryEntry(
    const WorkspaceConfig& workspace,
    const std::optional<HostedWorkspaceDirectoryEntry>& previous) {
    const std::optional<WorkspaceManifest> manifest = readableWorkspaceManifest(workspace.path);
    const QList<WorkspaceMemberProfile> members = m_workspaceStore->loadMembers(workspace);
    const QList<WorkspaceSkill> skills = m_workspaceStore->loadWorkspaceSkills(workspace);

    // The owner is the earliest joined member in the workspace manifest, else the first member the
    // store loads, else the unknown-owner placeholders.
    const WorkspaceMemberProfile* owner = manifest ? earliestJoined(manifest->members) : nullptr;
    if (!owner && !members.isEmpty())
        owner = &members.first();

    HostedWorkspaceDirectoryEntry entry;
    entry.workspaceID = workspace.id;
    entry.slug = workspace.hostedWorkspaceSlug.value_or(slugify(workspace.name));
    entry.name = workspace.name;
    // Only the summary comes from the previous row; an absent or blank one becomes the no-summary
    // text.
    const QString summary = previous ? trimmedWhitespaceAndNewlines(previous->summary) : QString();
    entry.summary = summary.isEmpty() ? kNoSummary : summary;
    entry.workspaceRelativePath = workspaceRelativePath(workspace);
    entry.ownerMemberID = owner ? owner->memberID : kUnknownOwnerID;
    entry.ownerDisplayName = owner ? owner->displayName : kUnknownOwnerName;
    entry.memberCount = members.size();
    entry.skillCount = skills.size();
    // The count is capped at the list size: five skills preview the first three names, two skills
    // preview both.
    for (const WorkspaceSkill& skill : skills.first(std::min(skills.size(), kPreviewedSkills)))
        entry.skillNamesPreview.append(skill.metadata.name);

    // Activities are stored newest first.
    QDateTime latest = workspace.createdAt;
    // The result is the newest of the creation time, the first activity and every skill's update
    // time.
    if (manifest && !manifest->activities.isEmpty())
        latest = std::max(latest, manifest->activities.first().createdAt);
    for (const WorkspaceSkill& skill : skills)
        latest = std::max(latest, skill.metadata.updatedAt);
    // The manifest keeps whole seconds: a fraction would make every rebuild see a change.
    entry.updatedAt = wholeSeconds(latest);
    return entry;
}

QList<HostedWorkspaceDirectoryEntry>
HostedCollaborationStore::buildRows(const QString& hub,
                                    const QList<HostedWorkspaceDirectoryEntry>& currentRows) {
    // Two folders may hold copies of one workspace; the first stored row of an id serves both.
    QHash<QUuid, HostedWorkspaceDirectoryEntry> previousRows;
    // Keeping the first insert means later stored rows with the same id are ignored.
    for (const HostedWorkspaceDirectoryEntry& row : currentRows) {
        if (!previousRows.contains(row.workspaceID))
            previousRows.insert(row.workspaceID, row);
    }

    QList<HostedWorkspaceDirectoryEntry> rows;
    for (const QString& folder : workspaceFolders(hub)) {
        // Folders whose manifest cannot be read get no row at all.
        const std::optional<WorkspaceManifest> manifest = readableWorkspaceManifest(folder);
        if (!manifest)
            continue;
        WorkspaceConfig workspace;
        workspace.id = manifest->id;
        workspace.name = manifest->name;
        workspace.path = folder;
        workspace.createdAt = manifest->createdAt;
        workspace.transport = WorkspaceTransportKind::hostedHub;
        workspace.hostedHubPath = hub;
        // The slug is the folder's own name, not one derived from the workspace name.
        workspace.hostedWorkspaceSlug = lastPathComponent(folder);
        const auto previous = previousRows.constFind(workspace.id);
        rows.append(directoryEntry(
            workspace, previous == previousRows.cend() ? std::nullopt : std::optional(*previous)));
    }

    // Calls may come on any thread.
    const QCollator collator = independentCollator(m_collator);
    // Newest updatedAt first; equal times order by name under the collator, and stable_sort keeps
    // folder listing order for names that compare equal.
    std::stable_sort(rows.begin(), rows.end(),
                     [&collator](const HostedWorkspaceDirectoryEntry& a,
                                 const HostedWorkspaceDirectoryEntry& b) {
                         if (a.updatedAt != b.updatedAt)
                             return a.updatedAt > b.updatedAt;
                         return collator.compare(a.name, b.name) < 0;
                     });
    return rows;
}

HostedWorkspaceDirectoryManifest
HostedCollaborationStore::refreshHubDirectory(const HostedCollaborationRuntimeState& runtime,
                                              const HostedCollaborationPlan& plan) {
    const QString hub = hubRootURL(runtime);
    HostedWorkspaceDirectoryManifest manifest = loadOrCreateManifestIn(hub, plan);
    QList<HostedWorkspaceDirectoryEntry> rows = buildRows(hub, manifest.workspaces);

    // The new rows are compared with the stored ones, whose times are whole seconds, so an
    // unchanged hub leaves the file and its updatedAt as they were.
    const bool changed = manifest.provider != plan.provider ||
                         manifest.accessMode != plan.accessMode || rows != manifest.workspaces;
    manifest.provider = plan.provider;
    manifest.accessMode = plan.accessMode;
    manifest.workspaces = std::move(rows);
    if (changed) {
        manifest.updatedAt = wholeSeconds(m_clock->now());
        writeHostedDirectoryManifest(manifest, hub);
    }
    return manifest;
}

std::optional<HostedWorkspaceDirectoryManifest> HostedCollaborationStore::readExistingManifest(
    const HostedCollaborationRuntimeState& runtime) const {
    // Unlike loadOrCreateManifest, this makes no folders and writes nothing; a manifest that is
    // absent or fails to read as a VeskError gives nullopt.
    try {
        return readHostedDirectoryManifest(hubRootURL(runtime));
    } catch (const VeskError&) {
        return std::nullopt;
    }
}
