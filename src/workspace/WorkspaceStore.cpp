/*
 * Reads and writes shared workspaces on disk. That covers the workspace manifest with its members
 * and activity log, one package folder per shared skill under the workspace's skills folder, and
 * installed copies of those packages in local skill roots. Publishing and installing both build
 * the new folder at a hidden sibling and swap it in, so a failure leaves the previous folder in
 * place. Tree walks do not enter links, and copies keep only the links that stay inside the copied
 * tree. The mutex guards the lazily resolved profile path and the last reported profile failure,
 * which refreshes on a worker thread also reach.
 */
#include "workspace/WorkspaceStore.h"

#include "library/FileHelpers.h"
#include "library/Frontmatter.h"
#include "library/JsonSupport.h"
#include "library/StorageLocations.h"
#include "library/TextUtilities.h"
#include "library/WorkspaceFiles.h"
#include "workspace/WorkspaceLogging.h"

#include <QFile>
#include <QSet>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder inside a workspace that holds the package folders.
const QString kSkillsFolderName = QStringLiteral("skills");
// Written into every install marker as the name of the installer.
const QString kInstalledBy = QStringLiteral("vesk");

// Paths cross into std::filesystem through QFile's file-name encoding, and fromFs uses the
// matching decoding, so a path comes back as the same QString.
fs::path toFs(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromFs(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// A new random UUID in the text form the JSON files use; it serves for member, activity and
// workspace skill IDs.
QString newIdentifier() {
    return uuidToJson(QUuid::createUuid());
}

QString skillsFolder(const QString& workspaceFolder) {
    return childPath(workspaceFolder, kSkillsFolderName);
}

// A folder itself, not a link to one.
bool isRealDirectory(const QString& path) {
    // symlink_status looks at the entry itself, so a link to a folder is not a real directory. On
    // an error the answer is false.
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(toFs(path), ec));
}

// One entry seen by walkTree, typed by the entry itself and not by what a link points to.
struct WalkedEntry {
    QString path;
    QString relative; // to the walked folder, components joined by "/"
    QString name;
    // Both flags are false for a link, whatever it points to.
    bool isFolder = false;
    bool isRegularFile = false;
};

// Every entry below a real folder at any depth, hidden entries left out, in the order the
// file system lists them. Links are listed but never entered, and the folder itself must not be
// a link: a shared folder must not lead the walk into this machine's other files. None when the
// folder cannot be listed; a failure part-way ends the walk with what was found.
std::optional<QList<WalkedEntry>> walkTree(const QString& folder) {
    // Checking the starting folder first keeps the walk from starting through a link.
    if (!isRealDirectory(folder))
        return std::nullopt;
    const fs::path root = toFs(folder);
    std::error_code ec;
    // skip_permission_denied leaves out folders that cannot be opened instead of failing the walk.
    // Links to folders are listed but not entered, because follow_directory_symlink is not set.
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return std::nullopt;
    QList<WalkedEntry> entries;
    // increment with an error code stops on the first failure and keeps what was gathered so far.
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& entry = *walk;
        WalkedEntry walked;
        walked.path = fromFs(entry.path());
        walked.relative = fromFs(entry.path().lexically_relative(root));
        walked.name = fromFs(entry.path().filename());
        const fs::file_status status = entry.symlink_status(ec);
        if (ec)
            break;
        walked.isFolder = fs::is_directory(status);
        walked.isRegularFile = fs::is_regular_file(status);
        // A hidden folder is not entered, so nothing below it is listed either; a hidden file is
        // just skipped.
        if (walked.name.startsWith(u'.')) {
            if (walked.isFolder)
                walk.disable_recursion_pending();
            continue;
        }
        entries.append(walked);
    }
    return entries;
}

// The real folders directly inside the workspace's "skills" folder; none when it cannot be
// listed or is a link. Hidden folders are left out as the listing of shared skills leaves them
// out: a package being built, or one left behind by a failed build, is no package.
QStringList packageFolders(const WorkspaceConfig& workspace) {
    const QString folder = skillsFolder(workspace.path);
    QStringList packages;
    if (!isRealDirectory(folder))
        return packages;
    std::error_code ec;
    // A listing error ends the loop and returns the folders found up to then.
    for (fs::directory_iterator listing(toFs(folder), ec), end; !ec && listing != end;
         listing.increment(ec)) {
        const QString path = fromFs(listing->path());
        // Both tests look at the entry itself, so a link is skipped even when it leads to a
        // folder.
        if (!lastPathComponent(path).startsWith(u'.') && isRealDirectory(path))
            packages.append(path);
    }
    return packages;
}

// The package's metadata when its file reads and decodes, else none.
std::optional<WorkspaceSkillMetadata> readableMetadata(const QString& packageFolder) {
    // readSkillMetadata also gives none for a missing file, so callers cannot tell a missing file
    // from one that is broken.
    try {
        return readSkillMetadata(packageFolder);
    } catch (const VeskError&) {
        return std::nullopt;
    }
}

// The slug when it names one plain folder: the slug of itself, so no separator, dot, "..",
// empty or absolute name.
QString checkedSlug(const QString& slug) {
    // Any slug that slugify would change is refused before it becomes part of a path.
    if (slug != slugify(slug))
        throw WorkspaceStoreError::unsafeSlug(slug);
    return slug;
}

// "<slug>--<first 8 characters of the ID>", the ID's part cut down to letters, digits and
// hyphens: the ID travels through shared files too.
QString packageFolderName(const QString& slug, const QString& workspaceSkillID) {
    QString prefix;
    // Example: the ID "3f2a9c10-77b1-4c2e" gives "3f2a9c10", so slug "notes" yields
    // "notes--3f2a9c10". Characters outside the set are dropped, not replaced, so the suffix can
    // be shorter than eight.
    for (const QChar c : workspaceSkillID.left(8)) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'-')
            prefix.append(c);
    }
    return checkedSlug(slug) + QStringLiteral("--") + prefix;
}

// The tool an installed copy is marked with; the managed library and the legacy command
// directory take no installs.
ToolKind installTool(SkillRootKind kind) {
    // Throws before any path is built, so an unsupported root is refused with nothing written.
    if (kind == SkillRootKind::veskManaged || kind == SkillRootKind::claudeCommands)
        throw WorkspaceStoreError::installTargetUnsupported();
    return toolOf(kind);
}

// Builds a folder at a hidden sibling of `destination` with `build` and swaps it in, so a
// failure part-way leaves what stood there before as it was.
template <typename Build> void buildAndSwapIn(const QString& destination, Build build) {
    // The staging folder is a fresh hidden sibling, so it shares the destination's parent, and
    // walkTree and packageFolders pass over it while it is being built.
    const QString staging = unusedHiddenSibling(destination, QStringLiteral("build"));
    try {
        // On any exception, one from swapIntoPlace included, the staging folder is removed and the
        // first exception is rethrown. A failed cleanup is only logged, so it never replaces that
        // exception.
        build(staging);
        swapIntoPlace(staging, destination);
    } catch (...) {
        try {
            removeItemIfPresent(staging);
        } catch (const FileSystemError& cleanup) {
            qCWarning(lcWorkspace).noquote()
                << "Could not remove what a failed copy left:" << cleanup.message();
        }
        throw;
    }
}

// Copies a tree that crosses between the shared folder and this machine: links are copied as
// links only when they stay inside the tree, and each one left out is logged.
void copyTreeAcrossWorkspace(const QString& source, const QString& destination,
                             const QSet<QString>& excludedNames) {
    // copyDirectoryTree returns the links it refused; they are only logged, and the copy stands
    // without them.
    const QStringList leftOut =
        copyDirectoryTree(source, destination, excludedNames, CopiedLinks::insideSource);
    for (const QString& link : leftOut) {
        qCWarning(lcWorkspace).noquote()
            << QStringLiteral("Left the link %1 of %2 out of the copy at %3: it leads outside the "
                              "copied folder.")
                   .arg(link, source, destination);
    }
}

// The workspace folder of a package: package, "skills", workspace.
QString workspaceFolderOfPackage(const QString& packageFolder) {
    // Two levels up: first the package folder's parent, the skills folder, then the workspace.
    return parentFolder(parentFolder(packageFolder));
}

// A null field of the password entry becomes an empty string.
QString passwordEntryText(const char* text) {
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

WorkspaceStoreError::WorkspaceStoreError(Kind kind, QString message)
    : VeskError(std::move(message))
    , m_kind(kind) {}

// Each factory pairs a kind, which callers can branch on, with a message for the user.
WorkspaceStoreError WorkspaceStoreError::duplicateWorkspaceSkill(const QString& slug) {
    return {Kind::duplicateWorkspaceSkill,
            QStringLiteral("A different workspace skill already uses the slug \"") + slug +
                QStringLiteral("\".")};
}

WorkspaceStoreError WorkspaceStoreError::destinationAlreadyExists(const QString& path) {
    return {Kind::destinationAlreadyExists,
            QStringLiteral("Install destination already exists and is not managed by Vesk: ") +
                path};
}

WorkspaceStoreError WorkspaceStoreError::installTargetUnsupported() {
    return {Kind::installTargetUnsupported,
            QStringLiteral("This directory cannot receive installed skill directories.")};
}

WorkspaceStoreError WorkspaceStoreError::unsafeSlug(const QString& slug) {
    return {Kind::unsafeSlug, QStringLiteral("The workspace skill slug \"") + slug +
                                  QStringLiteral("\" is not a plain folder name, so nothing was "
                                                 "written.")};
}

WorkspaceStoreError WorkspaceStoreError::revisionLimitReached(const QString& name) {
    return {Kind::revisionLimitReached,
            QStringLiteral("The workspace skill \"") + name +
                QStringLiteral("\" has reached its last possible revision and cannot be "
                               "published again.")};
}

// Reads the user's names from the password database with the reentrant call. sysconf may report no
// limit, hence the fallback of 16384 bytes. When the lookup fails the names stay empty and only
// the host name is filled.
UserInfo UserInfo::current() {
    UserInfo user;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        // The full name is the first comma-separated field of the GECOS text.
        user.fullName = passwordEntryText(found->pw_gecos).section(u',', 0, 0);
        user.loginName = passwordEntryText(found->pw_name);
    }
    user.hostName = QSysInfo::machineHostName();
    return user;
}

// Colours for new member profiles, chosen by index in makeDefaultMemberProfile, so reordering the
// list changes which colour a given profile gets.
const QStringList& memberProfilePalette() {
    static const QStringList palette{
        QStringLiteral("teal"),   QStringLiteral("orange"), QStringLiteral("blue"),
        QStringLiteral("green"),  QStringLiteral("red"),    QStringLiteral("pink"),
        QStringLiteral("yellow"),
    };
    return palette;
}

// Falls back from the full name to the login name to a fixed name, each trimmed, so a blank GECOS
// field never gives a blank display name.
QString defaultDisplayName(const UserInfo& user) {
    const QString fullName = trimmedWhitespaceAndNewlines(user.fullName);
    if (!fullName.isEmpty())
        return fullName;
    const QString loginName = trimmedWhitespaceAndNewlines(user.loginName);
    if (!loginName.isEmpty())
        return loginName;
    return QStringLiteral("Vesk User");
}

WorkspaceMemberProfile makeDefaultMemberProfile(const UserInfo& user, const QDateTime& now) {
    WorkspaceMemberProfile profile;
    profile.memberID = newIdentifier();
    profile.displayName = defaultDisplayName(user);
    const QString hostName = trimmedWhitespaceAndNewlines(user.hostName);
    // The contact hint is the trimmed host name, else the login name as it stands.
    profile.contactHint = hostName.isEmpty() ? user.loginName : hostName;
    profile.joinedAt = now;
    profile.lastSeenAt = now;
    const QStringList& palette = memberProfilePalette();
    // One of the seven palette colours, picked from a hash of display name and contact hint; the
    // modulo keeps the index inside the palette.
    profile.profileColor =
        palette[qsizetype(qHash(profile.displayName + *profile.contactHint) % palette.size())];
    return profile;
}

WorkspaceStore::WorkspaceStore(std::optional<QString> localMemberProfileURL,
                               std::shared_ptr<const Clock> clock, UserInfo user,
                               QCollator collator)
    : m_clock(std::move(clock))
    , m_user(std::move(user))
    , m_collator(std::move(collator))
    , m_localMemberProfileURL(std::move(localMemberProfileURL)) {}

// The profile path is resolved once, under the mutex, in the current storage directory when none
// was given.
QString WorkspaceStore::profileFile() {
    const QMutexLocker locked(&m_mutex);
    if (!m_localMemberProfileURL)
        m_localMemberProfileURL =
            childPath(storageDirectories().current, kLocalMemberProfileFileName);
    return *m_localMemberProfileURL;
}

// When no stored profile comes back, a new one is made and written. An exception from reading or
// writing reaches the caller.
WorkspaceMemberProfile WorkspaceStore::readOrCreateLocalMemberProfile() {
    const QString file = profileFile();
    if (const std::optional<WorkspaceMemberProfile> stored = readMemberProfile(file))
        return *stored;
    const WorkspaceMemberProfile profile = makeDefaultMemberProfile(m_user, m_clock->now());
    writeMemberProfile(profile, file);
    return profile;
}

WorkspaceMemberProfile WorkspaceStore::loadLocalMemberProfile() {
    const WorkspaceMemberProfile profile = readOrCreateLocalMemberProfile();
    const QMutexLocker locked(&m_mutex);
    // A successful load clears the remembered failure, so a later failure is reported again.
    m_reportedProfileFailure.reset();
    return profile;
}

LocalMemberProfileReading WorkspaceStore::loadLocalMemberProfileWithWarning() {
    try {
        return {loadLocalMemberProfile(), std::nullopt};
    } catch (const VeskError& failure) {
        const QMutexLocker locked(&m_mutex);
        // Every refresh asks for the profile: the same failure is told only the first time.
        if (m_reportedProfileFailure == failure.message())
            return {};
        m_reportedProfileFailure = failure.message();
        const QString warning =
            QStringLiteral("Your workspace member profile could not be loaded, so it was left as "
                           "it is and workspaces show only what every member sees: ") +
            failure.message();
        qCWarning(lcWorkspace).noquote() << warning;
        return {std::nullopt, warning};
    }
}

WorkspaceConfig WorkspaceStore::connectWorkspace(const QString& folder,
                                                 const std::optional<QString>& name) {
    // The folder is created when missing, so connecting to an empty folder makes a new workspace
    // there.
    const QString path = standardizedPath(folder);
    ensureDirectoryExists(path);
    const QDateTime now = m_clock->now();
    std::optional<WorkspaceManifest> manifest = readWorkspaceManifest(path);
    // With no manifest returned a workspace is set up: a fresh ID, the given name trimmed or else
    // the folder's name, and the current schema version.
    if (!manifest) {
        manifest.emplace();
        manifest->id = QUuid::createUuid();
        const QString trimmed = trimmedWhitespaceAndNewlines(name.value_or(QString()));
        manifest->name = trimmed.isEmpty() ? lastPathComponent(path) : trimmed;
        manifest->createdAt = now;
        manifest->schemaVersion = WorkspaceManifest::kCurrentSchemaVersion;
    }
    const WorkspaceMemberProfile member = loadLocalMemberProfile();
    // A join is logged only when upsertMember returns true; the manifest is written in both cases,
    // so whatever upsertMember changed is kept.
    if (manifest->upsertMember(member, now)) {
        manifest->addActivity({newIdentifier(), WorkspaceActivityKind::joinedWorkspace,
                               member.memberID, member.displayName,
                               member.displayName + QStringLiteral(" joined the workspace."), now});
    }
    writeWorkspaceManifest(*manifest, path);
    // The skills folder is made after the manifest is written.
    ensureDirectoryExists(skillsFolder(path));

    WorkspaceConfig workspace;
    workspace.id = manifest->id;
    workspace.name = manifest->name;
    workspace.path = path;
    workspace.createdAt = manifest->createdAt;
    // Always a shared-folder config; the hub fields stay empty.
    workspace.transport = WorkspaceTransportKind::sharedFolder;
    return workspace;
}

// A workspace without a manifest gets no activity, silently; read and write errors reach the
// caller.
void WorkspaceStore::recordActivity(WorkspaceActivityKind kind,
                                    const WorkspaceMemberProfile& member, const QString& message,
                                    const QString& workspaceFolder) const {
    std::optional<WorkspaceManifest> manifest = readWorkspaceManifest(workspaceFolder);
    if (!manifest)
        return;
    manifest->addActivity(
        {newIdentifier(), kind, member.memberID, member.displayName, message, m_clock->now()});
    writeWorkspaceManifest(*manifest, workspaceFolder);
}

QList<WorkspaceSkill>
WorkspaceStore::loadWorkspaceSkills(const std::optional<WorkspaceConfig>& workspace) {
    if (!workspace)
        return {};
    // The local member ID decides below which hidden packages are left out; a profile failure only
    // narrows the list.
    std::optional<QString> localMemberID;
    try {
        localMemberID = loadLocalMemberProfile().memberID;
    } catch (const VeskError&) {
        // Without a member ID only what every member sees is listed.
    }
    // The whole skills tree is walked, so a skill document at any depth makes its parent folder a
    // package.
    const std::optional<QList<WalkedEntry>> entries = walkTree(skillsFolder(workspace->path));
    if (!entries)
        return {};

    QList<WorkspaceSkill> skills;
    for (const WalkedEntry& entry : *entries) {
        // Only regular files with the skill document's name count, so a link with that name is
        // skipped.
        if (!entry.isRegularFile || entry.name != kSkillDocumentName)
            continue;
        std::optional<QString> text;
        try {
            // readRegularFile may give none and decodedUtf8 may give none; either leaves the entry
            // out, as a read error does.
            if (const std::optional<QByteArray> bytes = readRegularFile(entry.path))
                text = decodedUtf8(*bytes);
        } catch (const FileSystemError&) {
            // Left out, as a document that is not UTF-8 is.
        }
        if (!text)
            continue;

        WorkspaceSkill skill;
        skill.packagePath = parentFolder(entry.path);
        skill.documentPath = entry.path;
        ParsedDocument parsed = parseFrontmatter(*text);
        if (const std::optional<WorkspaceSkillMetadata> stored =
                readableMetadata(skill.packagePath)) {
            // A package is left out only when it is not discoverable, has an owner, and that owner
            // is not the local member. Without a local member ID, every owned package that is not
            // discoverable is left out.
            const bool hiddenFromLocalMember = !stored->isDiscoverableToMembers &&
                                               stored->ownerMemberID &&
                                               stored->ownerMemberID != localMemberID;
            if (hiddenFromLocalMember)
                continue;
            skill.metadata = *stored;
        } else {
            // Made up from the document and never written back.
            WorkspaceSkillMetadata& metadata = skill.metadata;
            const QString folderName = lastPathComponent(skill.packagePath);
            const QString frontmatterName =
                trimmedWhitespaceAndNewlines(parsed.frontmatter.value(QStringLiteral("name")));
            // The folder name serves as the workspace skill ID. The frontmatter name, else the
            // folder name, becomes the name, with revision 1 and the hash of the document text.
            metadata.workspaceSkillID = folderName;
            metadata.name = frontmatterName.isEmpty() ? folderName : frontmatterName;
            metadata.slug = slugify(metadata.name);
            metadata.summary = trimmedWhitespaceAndNewlines(
                parsed.frontmatter.value(QStringLiteral("description")));
            metadata.sourceTool = ToolKind::generic;
            metadata.compatibleTools = {ToolKind::generic};
            metadata.revision = 1;
            metadata.contentHash = sha256Hex(*text);
            // The creation time is the document's modification time, or now when that is unknown.
            metadata.createdAt = contentModificationDate(entry.path).value_or(m_clock->now());
            metadata.updatedAt = metadata.createdAt;
            metadata.isDiscoverableToMembers = true;
        }
        skill.body = std::move(parsed.body);
        skill.frontmatter = std::move(parsed.frontmatter);
        skill.rawContent = *text;
        skill.supportingFiles = supportingFiles(skill.packagePath);
        skills.append(skill);
    }
    // The refresh loads on a worker thread.
    const QCollator collator = independentCollator(m_collator);
    // stable_sort keeps walk order among equal names.
    std::stable_sort(skills.begin(), skills.end(),
                     [&collator](const WorkspaceSkill& a, const WorkspaceSkill& b) {
                         return collator.compare(a.metadata.name, b.metadata.name) < 0;
                     });
    return skills;
}

QStringList WorkspaceStore::supportingFiles(const QString& packageFolder) {
    const std::optional<QList<WalkedEntry>> entries = walkTree(packageFolder);
    if (!entries)
        return {};
    QStringList files;
    for (const WalkedEntry& entry : *entries) {
        // Everything but the document and the metadata files is listed, folders and links
        // included, as paths relative to the package.
        if (entry.name != kSkillDocumentName && !skillMetadataFileNames().contains(entry.name))
            files.append(entry.relative);
    }
    // Sorted by code point, so the order does not depend on the locale.
    std::sort(files.begin(), files.end(), codePointLess);
    return files;
}

QList<WorkspaceMemberProfile>
WorkspaceStore::loadMembers(const std::optional<WorkspaceConfig>& workspace) const {
    if (!workspace)
        return {};
    QList<WorkspaceMemberProfile> members;
    // Any read or decode error gives an empty list, so a broken manifest shows no members instead
    // of failing the refresh.
    try {
        if (const std::optional<WorkspaceManifest> manifest =
                readWorkspaceManifest(workspace->path))
            members = manifest->members;
    } catch (const VeskError&) {
        return {};
    }
    // The refresh loads on a worker thread.
    const QCollator collator = independentCollator(m_collator);
    std::stable_sort(members.begin(), members.end(),
                     [&collator](const WorkspaceMemberProfile& a, const WorkspaceMemberProfile& b) {
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
    return members;
}

QList<WorkspaceActivitySummary>
WorkspaceStore::loadActivities(const std::optional<WorkspaceConfig>& workspace) const {
    if (!workspace)
        return {};
    QList<WorkspaceActivitySummary> activities;
    try {
        if (const std::optional<WorkspaceManifest> manifest =
                readWorkspaceManifest(workspace->path))
            activities = manifest->activities;
    } catch (const VeskError&) {
        return {};
    }
    // Newest first; activities with the same time keep their stored order.
    std::stable_sort(activities.begin(), activities.end(),
                     [](const WorkspaceActivitySummary& a, const WorkspaceActivitySummary& b) {
                         return a.createdAt > b.createdAt;
                     });
    return activities;
}

// Only other packages with readable metadata are compared, so the package with this same ID may
// keep its slug.
void WorkspaceStore::ensureUniqueSlug(const QString& slug, const QString& workspaceSkillID,
                                      const WorkspaceConfig& workspace) const {
    for (const QString& package : packageFolders(workspace)) {
        const std::optional<WorkspaceSkillMetadata> metadata = readableMetadata(package);
        if (metadata && metadata->workspaceSkillID != workspaceSkillID && metadata->slug == slug)
            throw WorkspaceStoreError::duplicateWorkspaceSkill(slug);
    }
}

// The first package folder, in listing order, whose readable metadata names this ID.
std::optional<QString> WorkspaceStore::findPackage(const QString& workspaceSkillID,
                                                   const WorkspaceConfig& workspace) const {
    for (const QString& package : packageFolders(workspace)) {
        const std::optional<WorkspaceSkillMetadata> metadata = readableMetadata(package);
        if (metadata && metadata->workspaceSkillID == workspaceSkillID)
            return package;
    }
    return std::nullopt;
}

SkillBinding WorkspaceStore::publishSkill(const LocalSkill& skill,
                                          const std::optional<SkillBinding>& binding,
                                          const WorkspaceConfig& workspace) {
    // A first publish gets a new ID; a republish keeps the binding's.
    const QString workspaceSkillID = binding ? binding->workspaceSkillID : newIdentifier();
    const QString slug = checkedSlug(skill.slug);
    ensureUniqueSlug(slug, workspaceSkillID, workspace);
    const QString skills = skillsFolder(workspace.path);
    // A linked skills folder is refused before anything is created in it.
    if (isSymbolicLink(skills))
        throw FileSystemError(skills, QStringLiteral("Is a symbolic link, which is not followed."));
    // An existing package of this ID is reused even when its folder name holds an older slug. Only
    // a new package gets a folder named from the slug and the ID.
    const QString package =
        findPackage(workspaceSkillID, workspace)
            .value_or(childPath(skills, packageFolderName(slug, workspaceSkillID)));

    const std::optional<WorkspaceSkillMetadata> previous = readableMetadata(package);
    // Keeps the increment below inside qint64.
    if (previous && previous->revision == std::numeric_limits<qint64>::max())
        throw WorkspaceStoreError::revisionLimitReached(skill.name);
    const qint64 revision = previous ? previous->revision + 1 : 1;
    const QDateTime now = m_clock->now();
    // A profile failure throws here, before the workspace is touched.
    const WorkspaceMemberProfile member = loadLocalMemberProfile();
    ensureDirectoryExists(skills);

    WorkspaceSkillMetadata metadata;
    metadata.workspaceSkillID = workspaceSkillID;
    metadata.name = skill.name;
    metadata.slug = slug;
    metadata.summary = skill.summary;
    metadata.sourceTool = skill.tool;
    metadata.compatibleTools = {skill.tool, ToolKind::generic};
    metadata.revision = revision;
    metadata.contentHash = skill.contentHash;
    // Creation time, owner and discoverability carry over from the previous metadata. The update
    // time and the last updater always come from this publish.
    metadata.createdAt = previous ? previous->createdAt : now;
    metadata.updatedAt = now;
    metadata.ownerMemberID =
        previous && previous->ownerMemberID ? previous->ownerMemberID : member.memberID;
    metadata.ownerDisplayName =
        previous && previous->ownerDisplayName ? previous->ownerDisplayName : member.displayName;
    metadata.lastUpdatedByMemberID = member.memberID;
    metadata.lastUpdatedByDisplayName = member.displayName;
    metadata.isDiscoverableToMembers = previous ? previous->isDiscoverableToMembers : true;

    // The whole package, metadata included, is built beside the old one: teammates never see
    // it half-written, and a failure leaves the old revision in place.
    buildAndSwapIn(package, [&](const QString& staging) {
        if (skill.isDirectoryBased) {
            // Install marker files are left out, so a copy installed from the workspace does not
            // carry its marker into the package.
            copyTreeAcrossWorkspace(skill.containerPath, staging, installMarkerFileNames());
        } else {
            ensureDirectoryExists(staging);
            // A single-file skill becomes a package holding just its document text.
            writeText(skill.rawContent, childPath(staging, kSkillDocumentName));
        }
        writeSkillMetadata(metadata, staging);
    });

    // Whether a previous revision existed picks between "shared" and "updated" in the activity
    // message.
    const bool updated = previous.has_value();
    try {
        recordActivity(updated ? WorkspaceActivityKind::updatedSkill
                               : WorkspaceActivityKind::publishedSkill,
                       member,
                       member.displayName +
                           (updated ? QStringLiteral(" updated ") : QStringLiteral(" shared ")) +
                           skill.name + u'.',
                       workspace.path);
    } catch (const VeskError& failure) {
        // The package is out; without the binding the skill could never be published again.
        qCWarning(lcWorkspace).noquote()
            << QStringLiteral("Published %1 to %2 but could not record the activity: %3")
                   .arg(skill.name, package, failure.message());
    }

    SkillBinding result;
    result.workspaceSkillID = workspaceSkillID;
    result.localPath = skill.containerPath;
    // Binding switches carry over. A new binding is not marked as installed, syncs and
    // auto-applies, and this publish becomes its sync point.
    result.installedFromWorkspace = binding ? binding->installedFromWorkspace : false;
    result.syncEnabled = binding ? binding->syncEnabled : true;
    result.autoApplyRemoteUpdates = binding ? binding->autoApplyRemoteUpdates : true;
    result.preferredRootID =
        binding && binding->preferredRootID ? binding->preferredRootID : skill.rootID;
    result.lastSyncedHash = skill.contentHash;
    result.lastSyncedRevision = revision;
    result.lastSyncAt = now;
    return result;
}

void WorkspaceStore::copyPackage(const WorkspaceSkill& skill, const QString& destination,
                                 ToolKind tool) const {
    // A package reached through a link is refused, as the walks refuse to follow links out of the
    // workspace.
    if (!isRealDirectory(skill.packagePath))
        throw FileSystemError(skill.packagePath,
                              QStringLiteral("Is not a folder of the workspace."));
    // The marker ties the installed copy to this package's ID, revision and hash; it is what lets
    // a later install or update overwrite the copy.
    InstallMarker marker;
    marker.workspaceSkillID = skill.id();
    marker.revision = skill.metadata.revision;
    marker.installedBy = kInstalledBy;
    marker.tool = tool;
    marker.contentHash = skill.metadata.contentHash;
    marker.installedAt = m_clock->now();
    buildAndSwapIn(destination, [&](const QString& staging) {
        // Metadata files stay out of the installed copy, and the install marker is written in
        // their place.
        copyTreeAcrossWorkspace(skill.packagePath, staging, skillMetadataFileNames());
        writeInstallMarker(marker, staging);
    });
}

SkillBinding WorkspaceStore::installWorkspaceSkill(const WorkspaceSkill& skill,
                                                   const SkillRoot& root) {
    // Throws for the managed library and the legacy command directory before any path is built.
    const ToolKind tool = installTool(root.kind);
    const QString destination = childPath(root.path, checkedSlug(skill.metadata.slug));
    // An existing item at the destination, or a link there even if it leads nowhere, is
    // overwritten only when its install marker names this workspace skill; anything else is
    // refused.
    if (isSymbolicLink(destination) || itemExists(destination)) {
        const std::optional<InstallMarker> marker = readInstallMarker(destination);
        if (!marker || marker->workspaceSkillID != skill.id())
            throw WorkspaceStoreError::destinationAlreadyExists(destination);
    }
    ensureDirectoryExists(root.path);
    copyPackage(skill, destination, tool);

    // Unlike publishSkill, a failure to record the activity here reaches the caller, after the
    // copy is already in place.
    const WorkspaceMemberProfile member = loadLocalMemberProfile();
    recordActivity(WorkspaceActivityKind::installedSkill, member,
                   member.displayName + QStringLiteral(" installed ") + skill.metadata.name + u'.',
                   workspaceFolderOfPackage(skill.packagePath));

    SkillBinding binding;
    binding.workspaceSkillID = skill.id();
    binding.localPath = destination;
    binding.installedFromWorkspace = true;
    binding.syncEnabled = true;
    binding.autoApplyRemoteUpdates = true;
    binding.preferredRootID = root.id;
    binding.lastSyncedHash = skill.metadata.contentHash;
    binding.lastSyncedRevision = skill.metadata.revision;
    binding.lastSyncAt = m_clock->now();
    return binding;
}

SkillBinding WorkspaceStore::applyWorkspaceUpdate(const WorkspaceSkill& skill,
                                                  const LocalSkill& local, const SkillRoot& root,
                                                  const std::optional<SkillBinding>& binding) {
    // Unlike an install, the destination may also be the bound local copy itself, even without a
    // matching marker.
    const ToolKind tool = installTool(root.kind);
    const QString destination = childPath(root.path, checkedSlug(skill.metadata.slug));
    if (isSymbolicLink(destination) || itemExists(destination)) {
        const std::optional<InstallMarker> marker = readInstallMarker(destination);
        const bool isThisPackagesCopy = marker && marker->workspaceSkillID == skill.id();
        // Both paths are standardized first, so different spellings of the same folder match.
        const bool isBoundCopy =
            standardizedPath(destination) == standardizedPath(local.containerPath);
        if (!isThisPackagesCopy && !isBoundCopy)
            throw WorkspaceStoreError::destinationAlreadyExists(destination);
    }
    copyPackage(skill, destination, tool);

    SkillBinding result;
    result.workspaceSkillID = skill.id();
    result.localPath = destination;
    // Without a binding the copy counts as installed from the workspace, with sync and auto-apply
    // on.
    result.installedFromWorkspace = binding ? binding->installedFromWorkspace : true;
    result.syncEnabled = binding ? binding->syncEnabled : true;
    result.autoApplyRemoteUpdates = binding ? binding->autoApplyRemoteUpdates : true;
    result.preferredRootID =
        binding && binding->preferredRootID ? binding->preferredRootID : root.id;
    result.lastSyncedHash = skill.metadata.contentHash;
    result.lastSyncedRevision = skill.metadata.revision;
    result.lastSyncAt = m_clock->now();
    return result;
}

SkillBinding WorkspaceStore::applyWorkspaceUpdateToBoundCopy(const WorkspaceSkill& skill,
                                                             const LocalSkill& local,
                                                             const SkillRoot& root,
                                                             const SkillBinding& binding) {
    // A single-file skill has no folder to hold the package.
    if (!local.isDirectoryBased)
        throw WorkspaceStoreError::installTargetUnsupported();
    // A copy reached through a link is updated where it really lies, so the link keeps working.
    copyPackage(skill, resolvedPath(local.containerPath), toolOf(root.kind));

    // Starts from the given binding, keeping its switches. Conflict, dismissal and review are
    // reset, since the copy now matches this revision.
    SkillBinding result = binding;
    // A preferred root already set is kept; otherwise the root used here becomes the preferred
    // one.
    result.preferredRootID = binding.preferredRootID.value_or(root.id);
    result.lastSyncedHash = skill.metadata.contentHash;
    result.lastSyncedRevision = skill.metadata.revision;
    result.conflictSummary.reset();
    result.dismissedConflictSummary.reset();
    result.pendingWorkspaceReview.reset();
    result.lastSyncAt = m_clock->now();
    return result;
}

void WorkspaceStore::setDiscoverability(const WorkspaceSkill& skill, bool isDiscoverable) {
    // The metadata is read fresh from disk rather than taken from skill.metadata, so fields
    // changed on disk since the listing are not overwritten.
    std::optional<WorkspaceSkillMetadata> metadata = readSkillMetadata(skill.packagePath);
    // A package without metadata is reported as a missing metadata file.
    if (!metadata)
        throw FileSystemError(skillMetadataFileURL(skill.packagePath),
                              std::make_error_code(std::errc::no_such_file_or_directory));
    const WorkspaceMemberProfile member = loadLocalMemberProfile();
    metadata->isDiscoverableToMembers = isDiscoverable;
    metadata->updatedAt = m_clock->now();
    metadata->lastUpdatedByMemberID = member.memberID;
    metadata->lastUpdatedByDisplayName = member.displayName;
    // The metadata is written before the activity is recorded, so a failure while recording still
    // leaves the new visibility in place.
    writeSkillMetadata(*metadata, skill.packagePath);

    // The activity message names the member and the skill, and says whether the skill was shown or
    // hidden.
    const QString message = isDiscoverable
                                ? member.displayName + QStringLiteral(" made ") +
                                      skill.metadata.name + QStringLiteral(" discoverable.")
                                : member.displayName + QStringLiteral(" hid ") +
                                      skill.metadata.name + QStringLiteral(" from other members.");
    recordActivity(WorkspaceActivityKind::changedDiscoverability, member, message,
                   workspaceFolderOfPackage(skill.packagePath));
}
