#pragma once

#include "library/Clock.h"
#include "library/GitRepositorySkill.h"
#include "library/LocaleCollation.h"
#include "library/RepositoryInstallBinding.h"
#include "library/Rollback.h"
#include "library/SkillModels.h"
#include "library/VeskError.h"

#include <QCollator>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The failures of the install store that are not plain file system errors.
class RepositoryInstallStoreError : public VeskError {
public:
    enum class Kind {
        destinationAlreadyExists,
        noInstallRoots,
        copyOutsideManagedLibrary,
        undone,
    };

    // Something other than this skill's link or copy stands at the path.
    static RepositoryInstallStoreError destinationAlreadyExists(const QString& path);
    static RepositoryInstallStoreError noInstallRoots();
    // A binding names a copy outside the managed library; it is never deleted.
    static RepositoryInstallStoreError copyOutsideManagedLibrary(const QString& path);
    // An install that failed, once what it had made was undone: the text of undoneInstall.
    static RepositoryInstallStoreError undone(const QString& text);

    Kind kind() const noexcept { return m_kind; }
    // The path the error is about; empty for noInstallRoots and undone.
    const QString& path() const noexcept { return m_path; }

private:
    RepositoryInstallStoreError(Kind kind, QString path, QString message);

    Kind m_kind;
    QString m_path;
};

// Undoes what a failed install had made and gives the text to show: the failure, then either
// "Nothing of the install was kept." (for a reinstall: that the previous install stays) or,
// one paragraph each, what could not be undone.
QString undoneInstall(Rollback& rollback, const QString& failure, bool keptPreviousInstall = false);

// The recorded installs after a refresh, in their order, with the activity lines it produced and
// whether anything on disk changed.
struct LinkedInstallRefresh {
    QList<RepositoryInstallBinding> bindings;
    QStringList activityMessages;
    bool changed = false;

    bool operator==(const LinkedInstallRefresh&) const = default;
};

// What the link repair of one install found: the recorded link paths (standardized), whether it
// re-created a link, and the first recorded path where a real file or folder, or a link leading
// elsewhere, stands.
struct LinkRepair {
    QStringList linkedPaths;
    bool repaired = false;
    std::optional<QString> blockedPath;

    bool operator==(const LinkRepair&) const = default;
};

// Keeps one editable copy of a skill in the managed library and a symbolic link to it in every
// tool directory that takes installs. It holds no state of its own: every call reads the disk
// afresh, and the record of an install is the binding it returns. Nothing in it is mutable, so
// its calls may run on any thread.
//
// Only symbolic links are ever removed at a link's place: a real file or folder found there is
// in the way (installing and linking fail with destinationAlreadyExists) or is skipped
// (removing, uninstalling and repairing). A dangling link at a link's place counts as in the
// way too, unless it is this install's own. Copies out of a checkout leave out links that lead
// outside the copied folder.
class RepositoryInstallStore {
public:
    explicit RepositoryInstallStore(
        QString homeDirectoryURL,
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
        QCollator collator = localeCollator());

    const QString& homeDirectoryURL() const { return m_homeDirectoryURL; }

    // Rebuilds the copy from the checkout and links it into every writable install root, all
    // or nothing: a failure undoes what the call made and throws undone. The new copy is built
    // beside the binding's and takes its place last, so a failed reinstall leaves the former
    // copy and links as they were. `prepared` holds the undo steps of what was made for this
    // install beforehand (its tool folders): they are undone with the call's own. A recorded link
    // to the former copy in a folder the install no longer links into (one turned off or removed
    // from Vesk) follows the copy and stays recorded. A recorded place is the install's only
    // while its link reads the former copy or leads nowhere: a link there to anything else is
    // the user's, in the way where the install links (destinationAlreadyExists) and left alone,
    // no longer recorded, elsewhere. Refuses when a new slug would remove a former copy outside
    // the managed library.
    RepositoryInstallBinding
    installRepositorySkill(const GitRepositorySkill& skill, const QList<SkillRoot>& roots,
                           const std::optional<RepositoryInstallBinding>& binding = std::nullopt,
                           Rollback prepared = {});

    // Links the copy into every writable install root; on failure no link made by this call
    // remains. Returns the links' paths, sorted.
    QStringList linkInstalls(const QString& copy, const QList<SkillRoot>& roots);

    // Removes every link to the copy, or to something inside it, from the folders Vesk links
    // into: the install-capable roots (disabled and read-only ones included), the tools' own
    // skill folders and `removedFolders` (folders the user removed from Vesk that it had linked
    // into), whatever the links' names. Returns the removed paths, sorted.
    QStringList removeLinkedInstalls(const QString& copy, const QList<SkillRoot>& roots,
                                     const QStringList& removedFolders = {});

    // Moves the links from a copy that has been moved to its new place. The links of its old
    // folder's name in writable install roots give way to links of the new name there; every
    // other link to the old copy (or into it) in the folders removeLinkedInstalls looks in keeps
    // its name and leads to the new path. A nested copy (inside another skill's folder) gets no
    // links of its own name. On failure the new links are removed and the old ones put back where
    // their place is free.
    void relinkInstalls(const QString& oldCopy, const QString& newCopy,
                        const QList<SkillRoot>& roots, bool isNested = false,
                        const QStringList& removedFolders = {});

    // Removes the binding's recorded links that lead to its copy (anything else at a recorded
    // path stays) and every link to it that removeLinkedInstalls would remove, then the copy.
    // Refuses, removing nothing, when the copy does not lie inside the managed library.
    void uninstall(const RepositoryInstallBinding& binding, const QList<SkillRoot>& roots);

    // Re-creates the binding's recorded links to the copy that are missing or dangle, where
    // their folder still exists. Whatever the tool reads at a recorded place, a real file or
    // folder or a link leading to anything but the copy, is left alone: repair only restores
    // what the install made.
    LinkRepair repairLinks(const RepositoryInstallBinding& binding, const QString& copy) const;

    // Repairs each binding's links and, while its sync is on, brings its copy up to date with
    // its repository skill or says in its conflictSummary why it cannot. A binding with a folder
    // hash compares whole folders; one without compares SKILL.md only, and gains the hash once
    // its copy is rewritten. A copy among `copiesWithUnsavedEdits` (resolved paths) counts as
    // changed locally, so it is never overwritten under an open editor. An update keeps what the
    // user added that the hashes do not see, and only ever replaces a folder of the managed
    // library. A file system failure ends the refresh of that binding alone, in its
    // conflictSummary; what was done on disk by then stays.
    LinkedInstallRefresh refreshLinkedInstalls(const QList<RepositoryInstallBinding>& bindings,
                                               const QList<LocalSkill>& localSkills,
                                               const QList<GitRepositorySkill>& repositorySkills,
                                               const QSet<QString>& copiesWithUnsavedEdits) const;

    // The conflict texts of a recorded install.
    static QString missingCopySummary();
    static QString sourceNotIndexedSummary();
    static QString bothChangedSummary();
    static QString blockedLinkSummary(const QString& path);
    static QString copyOutsideLibrarySummary(const QString& path);
    static QString refreshFailedSummary(const QString& failure);

    // Every root except the managed library and the legacy command folder, in install order:
    // by tool (Codex, Claude, Cursor, then the rest), then by path.
    QList<SkillRoot> installCapableRoots(const QList<SkillRoot>& roots) const;
    // The install-capable roots that are enabled and writable, in the same order.
    QList<SkillRoot> writableInstallRoots(const QList<SkillRoot>& roots) const;

private:
    // A symbolic link that leads to a copy or into it.
    struct CopyLink {
        QString path;
        QString inside;      // empty when it leads to the copy itself
        QString destination; // what it stores, to put it back
    };

    // Where links to the copy go in the roots: one in each folder, none in the copy's own.
    QStringList linkDestinations(const QString& copy, const QList<SkillRoot>& roots) const;
    // The folders Vesk links into, each once: the install-capable roots, then the tools' own
    // skill folders, then the removed folders.
    QStringList linkFolders(const QList<SkillRoot>& roots, const QStringList& removedFolders) const;
    // The links in those folders that lead to the copy or into it, through other links or not,
    // whatever their names; the copy may have moved away already.
    QList<CopyLink> linksToCopy(const QString& copy, const QList<SkillRoot>& roots,
                                const QStringList& removedFolders = {}) const;
    // True when a link that may be cleared away stands at the destination: one to the copy, or
    // the binding's own; throws destinationAlreadyExists when anything else does.
    bool isClearableLinkDestination(const QString& destination, const QString& copy,
                                    const std::optional<RepositoryInstallBinding>& binding) const;
    void clearLinkDestination(const QString& destination, const QString& copy,
                              const std::optional<RepositoryInstallBinding>& binding) const;
    // The steps of installRepositorySkill that can be undone, each added to `undo`; what they
    // replace is moved aside and listed in `replaced`.
    RepositoryInstallBinding placeInstall(const GitRepositorySkill& skill,
                                          const QList<SkillRoot>& roots,
                                          const std::optional<RepositoryInstallBinding>& binding,
                                          Rollback& undo, QStringList& replaced) const;
    void validateManagedDestination(const QString& copy,
                                    const std::optional<RepositoryInstallBinding>& binding) const;
    bool liesInsideManagedLibrary(const QString& path) const;
    // Rebuilds the copy from the skill's folder in the checkout; returns the copy's folder hash.
    QString copySkillFolder(const QString& source, const QString& copy) const;
    // The same for an installed copy, keeping in it the hidden entries the user added (a copy
    // out of a checkout has none, Vesk's install markers aside). None, with nothing changed,
    // when the new copy has no folder left for one of them.
    std::optional<QString> updateCopySkillFolder(const QString& source, const QString& copy) const;
    // The binding once its copy and the repository skill are compared.
    RepositoryInstallBinding synced(RepositoryInstallBinding binding, const LocalSkill& local,
                                    const GitRepositorySkill* repositorySkill, bool hasUnsavedEdits,
                                    LinkedInstallRefresh& refresh) const;

    QString m_homeDirectoryURL;
    std::shared_ptr<const Clock> m_clock;
    QCollator m_collator;
};
