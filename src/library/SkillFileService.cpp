/*
 * Checks and writes the editor's changes to skill files: validatedSlug sets the rules for a name,
 * validateRename, saveSkill and renameSkill run it before touching disk, and createSkill repeats
 * the same checks against its target root. Refusals are thrown as SkillFileError values built by
 * the named factories, whose messages reach the user; file failures surface as FileSystemError.
 * The content hash read here is computed as the scanner computes it, so saveSkill can tell whether
 * the document changed since the scan the skill came from.
 */
#include "library/SkillFileService.h"

#include "library/FileHelpers.h"
#include "library/Frontmatter.h"
#include "library/Sha256.h"
#include "library/TextUtilities.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace {

// The document's content hash as a scan computes it: the SHA-256 of its bytes after a leading
// byte-order mark.
QString currentContentHash(const QString& documentPath) {
    // The whole file is read; a failed open or read throws FileSystemError rather than giving a
    // hash.
    QFile file(documentPath);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(documentPath, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(documentPath, file.errorString());
    // Dropping the byte-order mark before hashing keeps a document saved with one equal to the
    // contentHash it was loaded with.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return Sha256::hexDigest(bytes);
}

} // namespace

// Reached only through the factories; the slug stays empty for every kind but duplicateSlug.
SkillFileError::SkillFileError(Kind kind, QString slug, const QString& message)
    : VeskError(message)
    , m_kind(kind)
    , m_slug(std::move(slug)) {}

SkillFileError SkillFileError::duplicateSlug(const QString& slug) {
    return SkillFileError(
        Kind::duplicateSlug, slug,
        QStringLiteral(
            "Another skill in this directory already uses the slug \"%1\". Choose another "
            "name, or rename the other skill first.")
            .arg(slug));
}

SkillFileError SkillFileError::missingName() {
    return SkillFileError(Kind::missingName, {},
                          QStringLiteral("A skill needs a name before it can be saved."));
}

SkillFileError SkillFileError::changedOnDisk(const QString& documentPath) {
    return SkillFileError(Kind::changedOnDisk, {},
                          documentPath +
                              QStringLiteral(" changed on disk since it was loaded, so nothing was "
                                             "saved. Refresh to see the change; your edits stay "
                                             "in the editor."));
}

SkillFileError SkillFileError::unsupportedInstallTarget() {
    return SkillFileError(Kind::unsupportedInstallTarget, {},
                          QStringLiteral("This directory only supports legacy command files and "
                                         "is not a valid install target."));
}

QString SkillFileService::validatedSlug(const QString& name, const LocalSkill& skill,
                                        const QList<LocalSkill>& skills) const {
    // A name of only spaces or newlines counts as blank and throws missingName before any slug is
    // made.
    const QString trimmed = trimmedWhitespaceAndNewlines(name);
    if (trimmed.isEmpty())
        throw SkillFileError::missingName();
    const QString slug = slugify(trimmed);
    // A clash the skill already had (two copies of one skill gathered into one directory) does
    // not hold back its edits; choosing a name that clashes does.
    if (slug == slugify(trimmedWhitespaceAndNewlines(skill.name)))
        return slug;
    // Only skills of the edited skill's root can clash, the skill itself is skipped by id, and the
    // others' stored slugs are compared as the last scan left them.
    for (const LocalSkill& other : skills) {
        if (other.rootID != skill.rootID || other.id == skill.id)
            continue;
        if (other.slug == slug)
            throw SkillFileError::duplicateSlug(slug);
    }
    return slug;
}

QString SkillFileService::destinationPath(const LocalSkill& skill, const QString& name) const {
    const QString slug = slugify(name);
    // A directory skill moves to a sibling folder of its container; a legacy command file becomes
    // "<slug>.md" in its document's folder.
    if (skill.isDirectoryBased)
        return childPath(parentFolder(skill.containerPath), slug);
    return childPath(parentFolder(skill.documentPath), slug + QStringLiteral(".md"));
}

QString SkillFileService::validateRename(const LocalSkill& skill, const QString& name,
                                         const QList<LocalSkill>& skills) const {
    const QString slug = validatedSlug(name, skill, skills);
    const QString destination = destinationPath(skill, name);
    // The destination may be the skill's own container (a new name with the same slug); for a
    // command file the container is the document itself, so that case holds there too.
    if (destination != skill.containerPath && itemExists(destination))
        throw SkillFileError::duplicateSlug(slug);
    return slug;
}

QString SkillFileService::createSkill(const SkillEditorDraft& draft, const QString& rootPath,
                                      SkillRootKind rootKind,
                                      const QList<LocalSkill>& skills) const {
    // A legacy command root refuses new skills before the name is even looked at.
    if (rootKind == SkillRootKind::claudeCommands)
        throw SkillFileError::unsupportedInstallTarget();
    const QString name = trimmedWhitespaceAndNewlines(draft.name);
    if (name.isEmpty())
        throw SkillFileError::missingName();
    const QString slug = slugify(name);

    const QString root = standardizedPath(rootPath);
    // The root is matched by standardized parent folder, since only a path is given; a scanned
    // skill with the slug there, or anything already at the destination, refuses.
    for (const LocalSkill& skill : skills) {
        if (skill.slug == slug && standardizedPath(parentFolder(skill.containerPath)) == root)
            throw SkillFileError::duplicateSlug(slug);
    }
    const QString destination = childPath(root, slug);
    if (itemExists(destination))
        throw SkillFileError::duplicateSlug(slug);

    ensureDirectoryExists(root);
    // Creating the folder itself, never reusing one, keeps a folder that appeared since the
    // check (or a dangling link in its place) untouched.
    std::error_code error;
    // create_directory gives false without an error when something already exists at the path,
    // which reads as a duplicate slug; any other failure is a FileSystemError.
    if (!std::filesystem::create_directory(QFile::encodeName(destination).toStdString(), error)) {
        if (error)
            throw FileSystemError(destination, error);
        throw SkillFileError::duplicateSlug(slug);
    }

    // The stored name is the slug, not the typed name, so the next scan reads back the same slug.
    const FrontmatterMap frontmatter{
        {QStringLiteral("name"), slug},
        {QStringLiteral("description"), trimmedWhitespaceAndNewlines(draft.description)},
    };
    writeText(renderFrontmatter(frontmatter, draft.body),
              childPath(destination, kSkillDocumentName));
    return destination;
}

void SkillFileService::saveSkill(const SkillEditorDraft& draft, const LocalSkill& skill,
                                 const QList<LocalSkill>& skills) const {
    // Name validation runs first, so a refused name neither reads nor writes the document.
    const QString slug = validatedSlug(draft.name, skill, skills);
    FrontmatterMap changes{{QStringLiteral("name"), slug}};
    // An unchanged description keeps its lines as written, a multi-line block included.
    const QString description = trimmedWhitespaceAndNewlines(draft.description);
    const auto stored = skill.frontmatter.constFind(QStringLiteral("description"));
    // A missing description key, or one whose trimmed text differs, is rewritten; a change only in
    // surrounding whitespace leaves the stored lines as they are.
    if (stored == skill.frontmatter.cend() || trimmedWhitespaceAndNewlines(*stored) != description)
        changes.insert(QStringLiteral("description"), description);
    // The hash is read again just before writing, the last check before the document is replaced.
    if (currentContentHash(skill.documentPath) != skill.contentHash)
        throw SkillFileError::changedOnDisk(skill.documentPath);
    // Frontmatter is updated in the loaded raw text, so keys not in `changes` keep their lines,
    // and the body is the draft's.
    writeText(updateFrontmatter(skill.rawContent, changes, draft.body), skill.documentPath);
}

QString SkillFileService::renameSkill(const LocalSkill& skill, const QString& name,
                                      const QList<LocalSkill>& skills) const {
    // The checks run again here, so a direct call cannot move onto a taken destination; the slug
    // is not needed.
    validateRename(skill, name, skills);
    const QString source = skill.isDirectoryBased ? skill.containerPath : skill.documentPath;
    const QString destination = destinationPath(skill, name);
    // Same path: nothing is moved and the current path is given back.
    if (destination == source)
        return source;
    moveItem(source, destination);
    return destination;
}
