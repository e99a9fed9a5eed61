#pragma once

#include "library/HostedCollaborationModels.h"
#include "library/WorkspaceModels.h"
#include "library/WorkspaceSkill.h"

#include <QString>

#include <optional>

// The files a workspace and a hosted hub keep, read and written whole. Each reader opens the
// current file name, else the legacy one, and gives none when neither is there; it throws
// FileSystemError when the file cannot be read (never through a link, see readRegularFile) and
// JsonDecodeError when it does not decode, naming the file and the folder it belongs to before
// the decoder's text. Each writer replaces the file atomically, under the
// current name unless only the legacy file exists, which is then rewritten in place; it throws
// FileSystemError.

// ".vesk-workspace.json" at the root of the workspace folder.
std::optional<WorkspaceManifest> readWorkspaceManifest(const QString& workspaceFolder);
void writeWorkspaceManifest(const WorkspaceManifest& manifest, const QString& workspaceFolder);

// ".vesk-skill.json" at the root of a package folder.
std::optional<WorkspaceSkillMetadata> readSkillMetadata(const QString& packageFolder);
void writeSkillMetadata(const WorkspaceSkillMetadata& metadata, const QString& packageFolder);

// ".vesk-install.json" at the root of a folder installed from a workspace.
std::optional<InstallMarker> readInstallMarker(const QString& installedFolder);
void writeInstallMarker(const InstallMarker& marker, const QString& installedFolder);

// ".vesk-hosted-directory.json" at the root of a hosted hub folder.
std::optional<HostedWorkspaceDirectoryManifest>
readHostedDirectoryManifest(const QString& hubFolder);
void writeHostedDirectoryManifest(const HostedWorkspaceDirectoryManifest& manifest,
                                  const QString& hubFolder);

// The local member's own profile, one file in the application folder; it has no legacy name.
inline const QString kLocalMemberProfileFileName = QStringLiteral("local-member-profile.json");
std::optional<WorkspaceMemberProfile> readMemberProfile(const QString& file);
void writeMemberProfile(const WorkspaceMemberProfile& profile, const QString& file);
