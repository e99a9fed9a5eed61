#pragma once

#include "library/Clock.h"
#include "library/PersistedAppState.h"
#include "library/SkillModels.h"
#include "library/WorkspaceModels.h"
#include "library/WorkspaceSkill.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class WorkspaceStore;

// What one reconciliation gives back: the bindings in their input order, at most one message
// per binding in that order, and whether a publish or an apply changed files.
struct SyncReconciliation {
    QList<SkillBinding> bindings;
    QStringList messages;
    bool filesChanged = false;
};

// Sets the binding's conflict summary. A summary the user acknowledged stays acknowledged only
// while the same summary is set again: any other value clears the acknowledgement.
void setConflict(SkillBinding& binding, const std::optional<QString>& summary);

// Brings each workspace binding's local copy and shared package together by comparing the
// local hash, the package's hash and the hash both had at the last synchronisation: local edits
// are published, a teammate's revision is applied at once or queued for review, and edits on
// both sides are a conflict. A failure of the store becomes the binding's conflict summary and
// never stops the others.
class SyncCoordinator {
public:
    SyncCoordinator(std::shared_ptr<WorkspaceStore> workspaceStore,
                    std::shared_ptr<const Clock> clock);

    SyncReconciliation reconcile(const QList<LocalSkill>& localSkills,
                                 const QList<WorkspaceSkill>& workspaceSkills,
                                 const QList<SkillRoot>& roots,
                                 const std::optional<WorkspaceConfig>& workspace,
                                 const QList<SkillBinding>& bindings);

private:
    std::shared_ptr<WorkspaceStore> m_workspaceStore;
    std::shared_ptr<const Clock> m_clock;
};
