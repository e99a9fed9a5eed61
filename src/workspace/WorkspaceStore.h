#pragma once

#include "library/Clock.h"
#include "library/LocaleCollation.h"
#include "library/PersistedAppState.h"
#include "library/SkillModels.h"
#include "library/VeskError.h"
#include "library/WorkspaceModels.h"
#include "library/WorkspaceSkill.h"

#include <QCollator>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The failures of the workspace store that are not file, reading or decoding errors.
class WorkspaceStoreError : public VeskError {
public:
    enum class Kind {
        duplicateWorkspaceSkill,
        destinationAlreadyExists,
        installTargetUnsupported,
        unsafeSlug,
        revisionLimitReached,
    };

    // Another package of the workspace already uses the slug.
    static WorkspaceStoreError duplicateWorkspaceSkill(const QString& slug);
    // Something at the install destination is not this package's managed copy.
    static WorkspaceStoreError destinationAlreadyExists(const QString& path);
    // The managed library and the legacy command directory take no installed copies.
    static WorkspaceStoreError installTargetUnsupported();
    // A slug that is not one plain folder name: any member can write a package's metadata, and
    // its slug names a folder on this machine.
    static WorkspaceStoreError unsafeSlug(const QString& slug);
    // The package's revision cannot grow any further.
    static WorkspaceStoreError revisionLimitReached(const QString& name);

    Kind kind() const noexcept { return m_kind; }

private:
    WorkspaceStoreError(Kind kind, QString message);

    Kind m_kind;
};

// What the system tells about the account, for the local member's first profile.
struct UserInfo {
    QString fullName;
    QString loginName;
    QString hostName;

    static UserInfo current();
};

// The seven colour names a new member profile takes one of, in order.
const QStringList& memberProfilePalette();

// The full name, else the login name, both trimmed, else "Vesk User".
QString defaultDisplayName(const UserInfo& user);

// The local member's profile as a refresh reads it.
struct LocalMemberProfileReading {
    std::optional<WorkspaceMemberProfile> profile; // none when it cannot be read
    // The message for the user about a profile that cannot be read, once per failure.
    std::optional<QString> warning;
};

// A new profile with a random member ID, joined and seen now.
WorkspaceMemberProfile makeDefaultMemberProfile(const UserInfo& user, const QDateTime& now);

// Reads and writes a shared-folder workspace: its manifest with the members and the activity
// list, one package folder per shared skill in its "skills" folder, and the copies installed
// from it. It also keeps the local member's profile. Every call reads the folder afresh; files
// are replaced whole and atomically, without locks between the machines sharing the folder.
//
// The folder is written by every member, so nothing read from it is trusted with this machine's
// files: a slug names a folder only when it is one plain name, no link in it is read or
// followed, and copies out of it or into it leave out links that lead elsewhere. Packages and
// installed copies are built beside their place and swapped in, so a failure leaves the old
// one whole.
class WorkspaceStore {
public:
    // Without a profile location, the profile lives in the application folder, which is
    // prepared at first use.
    explicit WorkspaceStore(std::optional<QString> localMemberProfileURL = std::nullopt,
                            std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                            UserInfo user = UserInfo::current(),
                            QCollator collator = localeCollator());

    // The stored profile, or a new default one written in its place when none is stored. A
    // profile that cannot be read is never replaced: the failure is thrown.
    WorkspaceMemberProfile loadLocalMemberProfile();

    // The profile as loadLocalMemberProfile gives it, or its failure as a warning for the user:
    // each failure is told once, until the profile reads again, however many refreshes ask.
    LocalMemberProfileReading loadLocalMemberProfileWithWarning();

    // Adopts the folder's manifest, or starts one named `name` (else after the folder), adds the
    // local member to it and makes the "skills" folder.
    WorkspaceConfig connectWorkspace(const QString& folder,
                                     const std::optional<QString>& name = std::nullopt);

    // The packages the local member may see, sorted by name; never fails. A package without
    // readable metadata is listed with metadata made up from its SKILL.md.
    QList<WorkspaceSkill> loadWorkspaceSkills(const std::optional<WorkspaceConfig>& workspace);
    // The manifest's members by name, its activities newest first; empty when it cannot be read.
    QList<WorkspaceMemberProfile>
    loadMembers(const std::optional<WorkspaceConfig>& workspace) const;
    QList<WorkspaceActivitySummary>
    loadActivities(const std::optional<WorkspaceConfig>& workspace) const;

    // Puts a new activity first in the folder's manifest; nothing when it has no manifest.
    void recordActivity(WorkspaceActivityKind kind, const WorkspaceMemberProfile& member,
                        const QString& message, const QString& workspaceFolder) const;

    // The package's entries other than SKILL.md and its metadata, folders included, as sorted
    // relative paths.
    static QStringList supportingFiles(const QString& packageFolder);

    // Writes the local skill as a package of the workspace: a new one, or the next revision of
    // the binding's package. Once the package is in place, a failure to record the activity is
    // only logged, so that the returned binding keeps the package publishable.
    SkillBinding publishSkill(const LocalSkill& skill, const std::optional<SkillBinding>& binding,
                              const WorkspaceConfig& workspace);

    // Copies the package into the root as a folder named by its slug, with an install marker.
    SkillBinding installWorkspaceSkill(const WorkspaceSkill& skill, const SkillRoot& root);

    // Copies the package over the bound local copy; unlike an install, the bound copy may be
    // replaced without this package's marker, and no activity is recorded.
    SkillBinding applyWorkspaceUpdate(const WorkspaceSkill& skill, const LocalSkill& local,
                                      const SkillRoot& root,
                                      const std::optional<SkillBinding>& binding);

    // Copies the package over the bound local copy in the folder it lies in, whatever that
    // folder is named and in whichever root, with an install marker for the new revision; the
    // binding keeps its local path. No activity is recorded.
    SkillBinding applyWorkspaceUpdateToBoundCopy(const WorkspaceSkill& skill,
                                                 const LocalSkill& local, const SkillRoot& root,
                                                 const SkillBinding& binding);

    // Rewrites the package's metadata with the discoverability and records the change.
    void setDiscoverability(const WorkspaceSkill& skill, bool isDiscoverable);

private:
    QString profileFile();
    WorkspaceMemberProfile readOrCreateLocalMemberProfile();
    void ensureUniqueSlug(const QString& slug, const QString& workspaceSkillID,
                          const WorkspaceConfig& workspace) const;
    std::optional<QString> findPackage(const QString& workspaceSkillID,
                                       const WorkspaceConfig& workspace) const;
    void copyPackage(const WorkspaceSkill& skill, const QString& destination, ToolKind tool) const;

    std::shared_ptr<const Clock> m_clock;
    UserInfo m_user;
    QCollator m_collator;
    // What the store keeps between calls, which may come from several threads at once.
    QMutex m_mutex;
    std::optional<QString> m_localMemberProfileURL;
    std::optional<QString> m_reportedProfileFailure;
};
