#pragma once

#include "library/LocaleCollation.h"
#include "library/SkillModels.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUuid>

#include <optional>

struct SkillScanResult {
    QList<LocalSkill> skills;
    // One entry per enabled root with a document that could not be read: the first failure.
    QHash<QUuid, QString> errors;
};

// The skills of one root, and the first document of it that could not be read. The other
// documents of the root are read all the same.
struct RootScanResult {
    QList<LocalSkill> skills;
    std::optional<QString> error;
};

// Whether a skill document that is a symbolic link is read wherever it leads, or only when it
// leads to a file inside its root: a root from elsewhere, such as a cloned repository, must not
// make the scanner read the user's other files.
enum class LinkedDocuments { followed, keptInsideRoot };

// Turns skill roots into skills. Holds nothing between calls and shares nothing mutable, so
// one instance may scan on any thread, several scans at once.
class SkillScanner final {
public:
    // `collator` orders the skills by name; `threadPool` reads the documents in parallel (none:
    // everything runs on the calling thread). Either way the result is the same.
    explicit SkillScanner(QString homeDirectoryURL, QCollator collator = localeCollator(),
                          QThreadPool* threadPool = QThreadPool::globalInstance(),
                          LinkedDocuments linkedDocuments = LinkedDocuments::followed);

    const QString& homeDirectoryURL() const { return m_home; }

    // Scans every enabled root, keeps one skill per folder reached from several roots, and
    // sorts the skills by name. `earlierSkills`, typically the last scan's, lend their text
    // to documents still of the same bytes, and their supporting files to folders that still
    // hold the same: the result is the same, but shares that memory with them and skips
    // decoding and parsing those documents again.
    SkillScanResult scan(const QList<SkillRoot>& roots,
                         const QList<LocalSkill>& earlierSkills = {}) const;

    // Every folder below the root that holds a "SKILL.md" is a skill.
    RootScanResult scanDirectorySkills(const SkillRoot& root) const;

    // Every markdown file below the root is a legacy command.
    RootScanResult scanLegacyCommands(const SkillRoot& root) const;

    // For a skill of the managed library: the first tool (Codex, Claude, Cursor) whose skill
    // directory holds an entry of the folder's name that leads to the folder.
    std::optional<ToolKind> linkedTool(const QString& skillFolder, SkillRootKind rootKind) const;

    // The other entries of a skill folder, folders included, as sorted relative paths.
    static QStringList supportingFiles(const QString& skillFolder);

    // True when `candidate` should replace `existing`, the skill kept so far for its folder.
    bool shouldPrefer(const LocalSkill& candidate, const LocalSkill& existing,
                      const QHash<QUuid, SkillRoot>& rootsByID) const;

private:
    QString m_home;
    QCollator m_collator;
    QThreadPool* m_threadPool;
    LinkedDocuments m_linkedDocuments;
};
