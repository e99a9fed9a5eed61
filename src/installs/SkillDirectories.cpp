#include "installs/SkillDirectories.h"

#include "library/FileHelpers.h"

#include <QFileInfo>

QString locationLabel(SkillRootKind kind) {
    switch (kind) {
    case SkillRootKind::veskManaged:
        return QStringLiteral("Vesk Managed");
    case SkillRootKind::codexSkills:
        return QStringLiteral("Codex");
    case SkillRootKind::claudeSkills:
    case SkillRootKind::claudeCommands:
        return QStringLiteral("Claude");
    case SkillRootKind::cursorSkills:
        return QStringLiteral("Cursor");
    case SkillRootKind::generic:
        break;
    }
    return QStringLiteral("Generic Directory");
}

QString locationDescription(const QString& path, const QList<SkillRoot>& roots) {
    for (const SkillRoot& root : roots) {
        const QString folder = standardizedPath(root.path);
        if (path == folder || path.startsWith(folder + u'/'))
            return locationLabel(root.kind) + QStringLiteral(": ") + path;
    }
    return path;
}

QList<SkillRoot> managedSkillLinkRoots(const QList<SkillRoot>& roots,
                                       const RootDiscoveryService& discovery) {
    QList<SkillRoot> result;
    for (const SkillRoot& root : roots) {
        // Generic directories have no default place, and the legacy command folder is not
        // the default place of Claude's skills.
        const std::optional<QString> defaultPath = discovery.defaultRootPath(toolOf(root.kind));
        if (!root.isAutoDetected ||
            (defaultPath && standardizedPath(root.path) == standardizedPath(*defaultPath)))
            result.append(root);
    }
    return result;
}

SkillRoot manuallyAddedRoot(const QString& path) {
    SkillRoot root;
    root.id = QUuid::createUuid();
    root.name = lastPathComponent(path);
    root.path = path;
    root.kind = RootDiscoveryService::inferredKind(path);
    root.isAutoDetected = false;
    root.isWritable = QFileInfo(path).isWritable();
    root.enabled = true;
    if (root.kind == SkillRootKind::generic)
        root.note = QStringLiteral("Manually added");
    return root;
}

QList<SkillRoot> rootsAfterRemoving(const QList<SkillRoot>& roots, const QUuid& rootID) {
    QList<SkillRoot> result;
    for (SkillRoot root : roots) {
        if (root.id != rootID) {
            result.append(root);
        } else if (root.isAutoDetected) {
            root.enabled = false;
            result.append(root);
        }
    }
    return result;
}
