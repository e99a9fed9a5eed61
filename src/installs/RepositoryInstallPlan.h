#pragma once

#include "library/GitRepositorySkill.h"
#include "library/RepositoryInstallBinding.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillModels.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What installing a repository skill for the tools will do, told before it runs, and the line
// that records it afterwards.

// The tools a repository skill is installed for: Codex, Claude and Cursor, in this order.
QList<ToolKind> repositoryInstallTools();

// "- <Tool> link: <folder>/<slug>" for the tool's preferred install directory, else for its
// default folder with " (create directory if needed)"; none for a tool with neither.
std::optional<QString> plannedLinkLine(ToolKind tool, const GitRepositorySkill& skill,
                                       const QList<SkillRoot>& roots,
                                       const RootDiscoveryService& discovery,
                                       const QCollator& collator);

// The editable copy's line, then the link line of each tool that has one.
QStringList plannedInstallLines(const GitRepositorySkill& skill, const QList<ToolKind>& tools,
                                const QList<SkillRoot>& roots,
                                const RootDiscoveryService& discovery, const QCollator& collator);

// The question asked before the skill is installed for the install tools: what is created and
// where the copy and each link go.
QString repositoryInstallMessage(const GitRepositorySkill& skill, const QList<SkillRoot>& roots,
                                 const RootDiscoveryService& discovery, const QCollator& collator);

// "Installed <name> across <names>": each install root that received a link of the install,
// in the roots' order, named by its kind ("Generic" for the managed library and generic
// directories).
QString repositoryInstalledMessage(const GitRepositorySkill& skill,
                                   const QList<SkillRoot>& installRoots,
                                   const RepositoryInstallBinding& installed);
