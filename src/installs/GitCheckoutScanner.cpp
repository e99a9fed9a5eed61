/*
 * Turns the checkouts of GitHub sources into repository skills by giving each readable checkout to
 * a SkillScanner as a one-off scan root, and maps changed file paths onto skill folders relative
 * to a checkout. isReadable gates every scan: it runs the three checks, which throw, and turns any
 * VeskError into false, so one bad source is skipped rather than failing the rest. scanSkills
 * converts each scanned LocalSkill into a GitRepositorySkill carrying its own pending changed
 * files, then sorts the whole list by name.
 */
#include "installs/GitCheckoutScanner.h"

#include "installs/GitRepositoryStoreError.h"
#include "library/FileHelpers.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString upperCaseID(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The checkout's own scan root: it lives only for one scan.
SkillRoot checkoutRoot(const GitRepositorySource& source, const std::optional<QString>& scanError) {
    SkillRoot root;
    root.id = source.id;
    root.name = source.name;
    root.path = source.scanRootURL();
    root.kind = SkillRootKind::generic;
    root.isAutoDetected = false;
    root.isWritable = false;
    root.enabled = true;
    root.note = QStringLiteral("GitHub source");
    root.lastScannedAt = source.lastFetchAt;
    root.scanError = scanError;
    return root;
}

GitRepositorySkill repositorySkill(const GitRepositorySource& source, LocalSkill&& skill,
                                   QStringList pendingChangedFilePaths) {
    GitRepositorySkill result;
    // Reads containerPath before it is moved out below, so this line must stay above the moves.
    result.id = GitCheckoutScanner::repositorySkillIDPrefix(source.id) + skill.containerPath;
    result.sourceID = source.id;
    result.sourceName = source.name;
    result.remoteURL = source.remoteURL;
    result.branch = source.branch;
    result.tool = skill.tool;
    result.containerPath = std::move(skill.containerPath);
    result.documentPath = std::move(skill.documentPath);
    result.name = std::move(skill.name);
    result.slug = std::move(skill.slug);
    result.summary = std::move(skill.summary);
    result.body = std::move(skill.body);
    result.frontmatter = std::move(skill.frontmatter);
    result.rawContent = std::move(skill.rawContent);
    result.contentHash = std::move(skill.contentHash);
    result.lastModifiedAt = skill.lastModifiedAt;
    result.supportingFiles = skill.supportingFiles.toList();
    // A checkout holding an unapproved update, or one not verified, may not match
    // lastAppliedCommit, so no commit is claimed for it.
    result.appliedCommit = source.checkoutHoldsUnapprovedUpdate() || source.isCheckoutUnverified
                               ? std::nullopt
                               : source.lastAppliedCommit;
    // Set before the list is moved into the result on the next line.
    result.hasPendingSourceUpdate = !pendingChangedFilePaths.isEmpty();
    result.pendingChangedFilePaths = std::move(pendingChangedFilePaths);
    return result;
}

// The path without its last component; empty for a top-level name.
QString parentPath(const QString& path) {
    // Requiring a separator past index 0 makes "/SKILL.md" give empty as well as "SKILL.md";
    // "a/b/SKILL.md" gives "a/b".
    const qsizetype separator = path.lastIndexOf(u'/');
    return separator > 0 ? path.first(separator) : QString();
}

} // namespace

GitCheckoutScanner::GitCheckoutScanner(QString homeDirectoryURL, QString repositoriesDirectory,
                                       QCollator collator)
    // No thread pool: a checkout is small, and the caller is a worker thread already.
    : m_scanner(std::move(homeDirectoryURL), collator, nullptr, LinkedDocuments::keptInsideRoot)
    , m_repositoriesDirectory(std::move(repositoriesDirectory))
    , m_collator(std::move(collator)) {}

QString GitCheckoutScanner::repositorySkillIDPrefix(const QUuid& sourceID) {
    return QStringLiteral("github:") + upperCaseID(sourceID) + u':';
}

QString GitCheckoutScanner::checkoutPath(const QUuid& sourceID) const {
    return childPath(m_repositoriesDirectory, upperCaseID(sourceID));
}

void GitCheckoutScanner::checkCheckoutPath(const GitRepositorySource& source) const {
    // Both sides standardized, so a trailing slash or "." component does not make equal paths
    // differ.
    const QString expected = standardizedPath(checkoutPath(source.id));
    const QString stored = standardizedPath(source.checkoutPath);
    // The stored path may reach the folder through a linked parent, such as a data folder
    // behind a link; the checkout itself must not be a link.
    const bool isOwnFolder =
        !source.checkoutPath.isEmpty() &&
        (stored == expected ||
         (lastPathComponent(stored) == lastPathComponent(expected) &&
          resolvedPath(parentFolder(stored)) == resolvedPath(m_repositoriesDirectory)));
    // Tested on the stored path itself, not its resolution, so a link named like the checkout is
    // refused even when it leads into the checkouts folder.
    if (!isOwnFolder || isSymbolicLink(stored))
        throw GitRepositoryStoreError::unexpectedCheckoutPath(source.checkoutPath);
}

void GitCheckoutScanner::checkTrackedSubpath(const GitRepositorySource& source) {
    const std::optional<QString> subpath = source.normalizedTrackedSubpath();
    if (!subpath)
        return;
    // Each component is checked on its own: "a/../.." fails on "..", and an empty part, as in
    // "a//b", fails too.
    for (const QString& component : subpath->split(u'/')) {
        if (component.isEmpty() || component == u"." || component == u".." ||
            component.contains(QChar(u'\0')))
            throw GitRepositoryStoreError::invalidTrackedSubpath(*source.trackedSubpath);
    }
}

void GitCheckoutScanner::checkScanRoot(const GitRepositorySource& source) const {
    // Compared after resolving links, so a tracked folder whose text lies inside the checkout but
    // which passes through a link leading elsewhere is still refused.
    if (!isSameOrInside(resolvedPath(source.scanRootURL()), resolvedPath(source.checkoutPath)))
        throw GitRepositoryStoreError::scanRootOutsideCheckout(
            source.normalizedTrackedSubpath().value_or(QString()));
}

bool GitCheckoutScanner::isReadable(const GitRepositorySource& source) const {
    try {
        // The checkout path is checked first, so the later checks never look inside a folder that
        // is not the source's own.
        checkCheckoutPath(source);
        checkTrackedSubpath(source);
        if (source.scanError && !hasClone(source.checkoutPath))
            return false;
        // A missing scan root returns false here, before checkScanRoot would try to resolve it.
        if (!itemExists(source.scanRootURL()))
            return false;
        checkScanRoot(source);
    } catch (const VeskError&) {
        return false;
    }
    return true;
}

bool GitCheckoutScanner::hasClone(const QString& checkout) {
    // A ".git" link could send git to some other repository: it is no clone of ours.
    const QFileInfo git(childPath(checkout, QStringLiteral(".git")));
    // A ".git" file counts as well as a folder, but a link never does, as isSymLink is tested
    // first.
    return !git.isSymLink() && (git.isDir() || git.isFile());
}

QList<LocalSkill> GitCheckoutScanner::scanCheckout(const GitRepositorySource& source,
                                                   const std::optional<QString>& scanError) const {
    // The scanner's per-root error (an unreadable document) is no error of the source.
    return m_scanner.scan({checkoutRoot(source, scanError)}).skills;
}

QList<GitRepositorySkill>
GitCheckoutScanner::scanSkills(const QList<GitRepositorySource>& sources) const {
    QList<GitRepositorySkill> skills;
    for (const GitRepositorySource& source : sources) {
        if (!isReadable(source))
            continue;
        for (LocalSkill& skill : scanCheckout(source, std::nullopt)) {
            // Computed before the skill is moved on the next line, since it reads the skill's
            // paths.
            QStringList pending = pendingChangedFiles(skill, source);
            skills.append(repositorySkill(source, std::move(skill), std::move(pending)));
        }
    }
    const QCollator collator = independentCollator(m_collator);
    std::stable_sort(skills.begin(), skills.end(),
                     [&](const GitRepositorySkill& a, const GitRepositorySkill& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return skills;
}

QStringList GitCheckoutScanner::changedSkillDirectories(const GitRepositorySource& source,
                                                        const QStringList& changedFiles) const {
    QStringList knownFolders;
    if (isReadable(source)) {
        // Unlike scanSkills, the source's own scan error is passed to the root.
        for (const LocalSkill& skill : scanCheckout(source, source.scanError)) {
            if (const std::optional<QString> folder =
                    relativePath(skill.containerPath, source.checkoutPath))
                knownFolders.append(*folder);
        }
    }

    QStringList folders;
    const auto add = [&](const QString& folder) {
        if (!folders.contains(folder))
            folders.append(folder);
    };
    for (const QString& file : changedFiles) {
        // A skill at the top of the checkout has the empty folder, which no changed file
        // lies below.
        const auto known =
            std::find_if(knownFolders.cbegin(), knownFolders.cend(),
                         [&](const QString& folder) { return file.startsWith(folder + u'/'); });
        if (known != knownFolders.cend()) {
            add(*known);
            continue;
        }
        // A skill the update adds, which the checkout does not hold yet.
        if (lastPathComponent(file) == kSkillDocumentName) {
            const QString folder = parentPath(file);
            if (!folder.isEmpty() && isInTrackedSubpath(folder, source))
                add(folder);
        }
    }
    return folders;
}

QStringList GitCheckoutScanner::pendingChangedFiles(const LocalSkill& skill,
                                                    const GitRepositorySource& source) const {
    // No pending update, or a skill whose paths do not lie in the checkout, gives no files.
    if (!source.pendingUpdate)
        return {};
    const std::optional<QString> folder = relativePath(skill.containerPath, source.checkoutPath);
    const std::optional<QString> document = relativePath(skill.documentPath, source.checkoutPath);
    if (!folder || !document)
        return {};
    QStringList files;
    for (const QString& file : source.pendingUpdate->changedFilePaths) {
        // The document path is matched exactly as well as by folder, so its change is counted
        // whether or not it lies below the container folder.
        if (file == *document || file.startsWith(*folder + u'/'))
            files.append(file);
    }
    return files;
}

bool GitCheckoutScanner::isInTrackedSubpath(const QString& path,
                                            const GitRepositorySource& source) {
    const std::optional<QString> subpath = source.normalizedTrackedSubpath();
    // The "/" keeps subpath "skills" from matching "skills-old", while "skills" itself and
    // "skills/a" match.
    return !subpath || path == *subpath || path.startsWith(*subpath + u'/');
}
