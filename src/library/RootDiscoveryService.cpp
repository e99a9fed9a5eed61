/*
 * Finds folders on disk that can serve as skill roots and builds a SkillRoot for each one.
 * candidateDefinitions gathers, in this order, the current and legacy managed library folders, the
 * tool folders that kToolDirectories marks as candidates, and the newest skills folder of each
 * cached Codex plugin. Duplicates by standardized path are dropped, and the first entry is kept.
 * discoverRoots keeps only candidates that exist as folders and gives each one a fresh UUID. The
 * same table also gives each tool's default install folder and the tool folders that skills are
 * linked into.
 */
#include "library/RootDiscoveryService.h"

#include "library/FileHelpers.h"
#include "library/StorageLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <array>

namespace {

const QString kManagedLibraryName = QStringLiteral("Vesk Managed");
const QString kManagedLibraryNote =
    QStringLiteral("Auto-detected editable copies for Vesk-linked multi-app installs.");
const QString kPluginNamePrefix = QStringLiteral("Codex Plugin: ");
const QString kPluginNotePrefix =
    QStringLiteral("Auto-detected cached skills for the Codex plugin ");

// The fields are raw UTF-16 pointers, so the table can be a constexpr array.
struct ToolDirectory {
    const char16_t* path;
    SkillRootKind kind;
    const char16_t* note; // null: no note
    // False for a folder Vesk links skills into that discovery offers no root for.
    bool isCandidate;
};

// Order matters: defaultRootPath takes the first entry of a kind, so for cursorSkills
// ~/.cursor/skills wins over ~/.cursor/skills-cursor.
constexpr std::array<ToolDirectory, 5> kToolDirectories{{
    {u"~/.codex/skills", SkillRootKind::codexSkills, nullptr, true},
    {u"~/.claude/skills", SkillRootKind::claudeSkills, nullptr, true},
    {u"~/.claude/commands", SkillRootKind::claudeCommands, u"Legacy import-only directory", true},
    {u"~/.cursor/skills", SkillRootKind::cursorSkills, nullptr, true},
    // Cursor's own skills, which the migration moves into the library and links back: their
    // links follow the skills they lead to, but nothing new is ever installed there.
    {u"~/.cursor/skills-cursor", SkillRootKind::cursorSkills, nullptr, false},
}};

// The path with a leading "~/" standing for the home folder.
QString expandedPath(QString home, const QString& path) {
    // Only a leading "~/" is expanded; a lone "~" or a path like "~user/x" is returned as it
    // stands.
    if (!path.startsWith(QStringLiteral("~/")))
        return path;
    // "/Users/a//" becomes "/Users/a", so "~/.codex/skills" expands to "/Users/a/.codex/skills"; a
    // home of "/" is kept as it is.
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    return home + u'/' + path.mid(2);
}

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// The first scalar upper case, the rest lower case.
QString capitalized(const QString& word) {
    // A surrogate pair is taken whole, so a first letter outside the Basic Multilingual Plane is
    // upper-cased as one character; "uI" becomes "Ui".
    const qsizetype firstLength = word.size() > 1 && word[0].isHighSurrogate() ? 2 : 1;
    return word.left(firstLength).toUpper() + word.mid(firstLength).toLower();
}

} // namespace

RootDiscoveryService::RootDiscoveryService(QString homeDirectoryURL, QCollator collator)
    : m_home(std::move(homeDirectoryURL))
    , m_collator(std::move(collator)) {}

QList<SkillRoot> RootDiscoveryService::discoverRoots() const {
    QList<SkillRoot> roots;
    for (const CandidateDefinition& candidate : candidateDefinitions()) {
        const QString path = standardizedPath(candidate.path);
        const QFileInfo info(path);
        if (!info.isDir())
            continue;
        SkillRoot root;
        root.id = QUuid::createUuid();
        // A candidate without a name takes the folder's own name, for example "skills" for
        // ~/.codex/skills.
        root.name = candidate.name.value_or(info.fileName());
        root.path = path;
        root.kind = candidate.kind;
        root.isAutoDetected = true;
        // Writability is checked once, at discovery, and is stored in the root.
        root.isWritable = info.isWritable();
        root.enabled = true;
        root.note = candidate.note;
        roots.append(root);
    }
    return roots;
}

QList<RootDiscoveryService::CandidateDefinition>
RootDiscoveryService::candidateDefinitions() const {
    // The current library comes before the legacy one, so when both standardize to the same path,
    // the current entry is the one that survives.
    QList<CandidateDefinition> candidates{
        {kManagedLibraryName, currentManagedLibraryDirectory(m_home), SkillRootKind::veskManaged,
         kManagedLibraryNote},
        {kManagedLibraryName, legacyManagedLibraryDirectory(m_home), SkillRootKind::veskManaged,
         kManagedLibraryNote},
    };
    for (const ToolDirectory& directory : kToolDirectories) {
        // Non-candidate folders such as ~/.cursor/skills-cursor are never offered as roots.
        if (!directory.isCandidate)
            continue;
        candidates.append(
            {std::nullopt, expandedPath(m_home, QString::fromUtf16(directory.path)), directory.kind,
             directory.note ? std::optional(QString::fromUtf16(directory.note)) : std::nullopt});
    }
    // Plugin folders come last, so one that duplicates an earlier path is dropped.
    candidates.append(pluginCacheCandidates());

    // Deduplication compares standardized paths, not the paths as written; the first occurrence
    // keeps its name, kind and note.
    QList<CandidateDefinition> unique;
    QSet<QString> seen;
    for (const CandidateDefinition& candidate : std::as_const(candidates)) {
        const QString path = standardizedPath(candidate.path);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        unique.append(candidate);
    }
    return unique;
}

QList<RootDiscoveryService::CandidateDefinition>
RootDiscoveryService::pluginCacheCandidates() const {
    const QString cache = expandedPath(m_home, QStringLiteral("~/.codex/plugins/cache"));
    QList<CandidateDefinition> candidates;
    // Without a cache folder there are no plugin candidates.
    if (!isFolder(cache))
        return candidates;
    // The layout walked is cache/<market>/<plugin>/<version>/skills, with one candidate for each
    // plugin that has a usable version.
    for (const QString& market : childDirectories(cache)) {
        for (const QString& plugin : childDirectories(market)) {
            const std::optional<QString> skills = latestSkillsDirectory(plugin);
            if (!skills)
                continue;
            // A plugin folder "ios-ui-tools" gives the name "Codex Plugin: iOS UI Tools" and the
            // note ending "plugin iOS UI Tools.".
            const QString displayName = pluginDisplayName(QFileInfo(plugin).fileName());
            candidates.append({kPluginNamePrefix + displayName, *skills, SkillRootKind::codexSkills,
                               kPluginNotePrefix + displayName + u'.'});
        }
    }
    return candidates;
}

QStringList RootDiscoveryService::childDirectories(const QString& folder) {
    QStringList children;
    // Without QDir::Hidden the listing leaves out names beginning with a dot; QDir::Dirs keeps
    // links to folders.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        children.append(entry.filePath());
    return children;
}

std::optional<QString>
RootDiscoveryService::latestSkillsDirectory(const QString& pluginFolder) const {
    struct Version {
        QString skills;
        std::optional<QDateTime> date; // none: the most distant past
    };
    // A private copy of the collator means this call never prepares collation data on the shared
    // m_collator.
    const QCollator collator = independentCollator(m_collator);
    // A later date wins, and an absent date sorts before every date. With equal dates, or none on
    // both, the path that sorts later by the collator wins.
    auto isNewer = [&](const Version& candidate, const Version& best) {
        if (candidate.date != best.date)
            return best.date < candidate.date;
        return collator.compare(candidate.skills, best.skills) > 0;
    };

    std::optional<Version> newest;
    for (const QString& version : childDirectories(pluginFolder)) {
        const QString skills = version + QStringLiteral("/skills");
        if (!isFolder(skills))
            continue;
        // When the skills folder gives no date, the version folder's own date is tried instead.
        std::optional<QDateTime> date = contentModificationDate(skills);
        if (!date)
            date = contentModificationDate(version);
        const Version candidate{skills, date};
        // The first usable version is taken and is replaced only by one that is strictly newer.
        if (!newest || isNewer(candidate, *newest))
            newest = candidate;
    }
    if (!newest)
        return std::nullopt;
    return newest->skills;
}

QString RootDiscoveryService::pluginDisplayName(const QString& folderName) {
    QStringList words;
    // Empty pieces are skipped, so "a--b" gives "A B".
    for (const QString& piece : folderName.split(u'-', Qt::SkipEmptyParts)) {
        const QString lowered = piece.toLower();
        // The comparison uses the lowered piece, so "IOS" and "Ios" also become "iOS".
        if (lowered == u"ios")
            words.append(QStringLiteral("iOS"));
        else if (lowered == u"ui")
            words.append(QStringLiteral("UI"));
        else
            words.append(capitalized(piece));
    }
    return words.join(u' ');
}

// The checks run in order: a managed library path stays veskManaged even if it contains
// ".claude/skills", and ".claude/commands" is tested before ".claude/skills". Matching is by
// substring, so ".cursor/skills-cursor" also gives cursorSkills.
SkillRootKind RootDiscoveryService::inferredKind(const QString& path) {
    if (isManagedLibraryPath(path))
        return SkillRootKind::veskManaged;
    if (path.contains(QStringLiteral(".claude/commands")))
        return SkillRootKind::claudeCommands;
    if (path.contains(QStringLiteral(".claude/skills")))
        return SkillRootKind::claudeSkills;
    if (path.contains(QStringLiteral(".codex/skills")))
        return SkillRootKind::codexSkills;
    if (path.contains(QStringLiteral(".cursor/skills")))
        return SkillRootKind::cursorSkills;
    return SkillRootKind::generic;
}

std::optional<QString> RootDiscoveryService::defaultRootPath(ToolKind tool) const {
    // A generic tool has no default folder.
    if (tool == ToolKind::generic)
        return std::nullopt;
    const SkillRootKind kind = standardRootKind(tool);
    // The first table entry of the tool's standard kind wins.
    for (const ToolDirectory& directory : kToolDirectories) {
        if (directory.kind == kind)
            return expandedPath(m_home, QString::fromUtf16(directory.path));
    }
    return std::nullopt;
}

// Gives four folders: every table entry except the claudeCommands one, including the non-candidate
// skills-cursor folder.
QStringList RootDiscoveryService::toolSkillDirectories(const QString& home) {
    QStringList folders;
    for (const ToolDirectory& directory : kToolDirectories) {
        if (directory.kind != SkillRootKind::claudeCommands)
            folders.append(expandedPath(home, QString::fromUtf16(directory.path)));
    }
    return folders;
}
