#pragma once

#include "library/LocaleCollation.h"
#include "library/SkillModels.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Finds the skill directories of the supported tools in the user's home folder: the managed
// library, the Codex, Claude and Cursor skill folders, the legacy Claude command folder and
// the skills folders of the Codex plug-ins. Every file-system failure reads as absence.
class RootDiscoveryService {
public:
    struct CandidateDefinition {
        std::optional<QString> name; // none: the root takes the folder's own name
        QString path;
        SkillRootKind kind = SkillRootKind::generic;
        std::optional<QString> note;

        bool operator==(const CandidateDefinition&) const = default;
    };

    // `collator` breaks ties between plug-in versions of equal date.
    explicit RootDiscoveryService(QString homeDirectoryURL, QCollator collator = localeCollator());

    const QString& homeDirectoryURL() const { return m_home; }

    // The candidates that exist as folders, as auto-detected roots with fresh ids.
    QList<SkillRoot> discoverRoots() const;

    // Every candidate in order, the first of each standardized path kept.
    QList<CandidateDefinition> candidateDefinitions() const;

    // The newest version's skills folder of each plug-in in the Codex plug-in cache.
    QList<CandidateDefinition> pluginCacheCandidates() const;

    // The folder's visible sub-folders (links to folders included), in listing order.
    static QStringList childDirectories(const QString& folder);

    // The "skills" folder of the plug-in's newest version, or none.
    std::optional<QString> latestSkillsDirectory(const QString& pluginFolder) const;

    // "build-ios-apps" gives "Build iOS Apps".
    static QString pluginDisplayName(const QString& folderName);

    // The kind of a directory, told from its path text.
    static SkillRootKind inferredKind(const QString& path);

    // The tool's own skill directory; none for generic.
    std::optional<QString> defaultRootPath(ToolKind tool) const;

    // The tools' own skill folders below `home` that Vesk links skills into, whether or not they
    // are roots: Codex's, Claude's and Cursor's skill folders and Cursor's own, never the
    // legacy command folder.
    static QStringList toolSkillDirectories(const QString& home);

private:
    QString m_home;
    QCollator m_collator;
};
