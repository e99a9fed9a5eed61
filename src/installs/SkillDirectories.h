#pragma once

#include "library/RootDiscoveryService.h"
#include "library/SkillModels.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The name a location is shown under for the kind of root that holds it.
QString locationLabel(SkillRootKind kind);

// "<label>: <path>" for the first root, in list order and enabled or not, whose standardized
// path is the path or a folder above it; the path alone when no root holds it. The path itself
// is compared and shown as given.
QString locationDescription(const QString& path, const QList<SkillRoot>& roots);

// The roots a skill of the managed library is linked into: those the user added and the tools'
// own skill directories at their default places. Never the Codex plug-ins' cached skills: they
// belong to the plug-ins.
QList<SkillRoot> managedSkillLinkRoots(const QList<SkillRoot>& roots,
                                       const RootDiscoveryService& discovery);

// A new root for a folder the user chose, its writability tested now.
SkillRoot manuallyAddedRoot(const QString& path);

// Why the folder cannot become a skill directory, as the message the user reads; none when it
// can. Managed skills are linked into every directory the user adds, and a scan reads all of it,
// so the home folder is refused, with every folder that holds it, and so are Vesk's own folders
// (`dataFolders`, and the managed library in `home` under its current and legacy names) with
// every folder inside them or holding them. Paths are compared with their links, "." and ".."
// resolved.
std::optional<QString> skillDirectoryRefusal(const QString& folder, const QString& home,
                                             const QStringList& dataFolders);

// The roots once the user removed the root `rootID`: a root the user added goes; an
// auto-detected one, which discovery would bring back, stays listed and turned off.
QList<SkillRoot> rootsAfterRemoving(const QList<SkillRoot>& roots, const QUuid& rootID);

// The folders removed from Vesk that managed skills were linked into (`recorded`), once the
// user removed the root `rootID`: a root the user added that takes links joins them, so the
// links Vesk made there still follow their skills. Recorded before the root goes, a crash in
// between leaves the folder both listed and recorded, which is harmless.
QStringList removedLinkFoldersAfterRemoving(const QList<SkillRoot>& roots, const QUuid& rootID,
                                            const QStringList& recorded);
