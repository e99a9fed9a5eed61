#pragma once

#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"

#include <qcoro/qcorotask.h>

// The one way tests reach inside the model and its parts, which name it a friend: waiting for
// the state file, and setting state that no user action sets directly, so a test can arrange it
// without building the files it comes from.
class ModelTestAccess {
public:
    // Ends once state.json holds every change made so far.
    static QCoro::Task<> stateWritten(AppModel& model) { return model.m_stateWriter.written(); }

    static void setCatalogEntries(SkillCatalog& catalog, const QList<CatalogEntry>& entries) {
        catalog.setCatalogEntries(entries);
    }
    static void setSelectedCollectionID(SkillCatalog& catalog, const std::optional<QUuid>& id) {
        catalog.setSelectedCollectionID(id);
    }

    // What the workspace store will load.
    static void setWorkspace(WorkspaceSession& session,
                             const std::optional<WorkspaceConfig>& workspace) {
        session.setWorkspace(workspace);
    }
    static void setWorkspaceSkills(WorkspaceSession& session, const QList<WorkspaceSkill>& skills) {
        session.setWorkspaceSkills(skills);
    }
    static void setWorkspaceMembers(WorkspaceSession& session,
                                    const QList<WorkspaceMemberProfile>& members) {
        session.setWorkspaceMembers(members);
    }
    static void setWorkspaceLocalMemberID(WorkspaceSession& session,
                                          const std::optional<QString>& id) {
        session.setWorkspaceLocalMemberID(id);
    }

    static void setRoots(SkillInstalls& installs, const QList<SkillRoot>& roots) {
        installs.setRoots(roots);
    }
    static void setInstallingRepositorySkillID(SkillInstalls& installs,
                                               const std::optional<QString>& id) {
        installs.setInstallingRepositorySkillID(id);
    }

    static void setGitSources(GitHubSources& gitHub, const QList<GitRepositorySource>& sources) {
        gitHub.setGitSources(sources);
    }
    static void setGitRepositorySkills(GitHubSources& gitHub,
                                       const QList<GitRepositorySkill>& skills) {
        gitHub.setGitRepositorySkills(skills);
    }
};
