#pragma once

#include "library/CatalogEntry.h"
#include "library/RepositoryInstallBinding.h"
#include "library/SkillModels.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
class ModelTestAccess;

// The skill directories and what is installed into them: the roots the scan reads, the records
// of repository skills installed as managed copies with links into the tools' directories, and
// the first-launch migration into the managed library. The roots and the install records live
// in state.json. Each observable property has a getter and a <name>Changed() signal emitted
// only when it really changes.
class SkillInstalls : public QObject {
    Q_OBJECT

public:
    // Made by the model, which owns it and outlives it.
    explicit SkillInstalls(AppModel& model);

    const QList<SkillRoot>& roots() const;
    const QList<RepositoryInstallBinding>& repositoryBindings() const;
    // Renames, deletions and shared installs store the install records that follow them.
    void setRepositoryBindings(const QList<RepositoryInstallBinding>& bindings);
    const std::optional<QString>& installingRepositorySkillID() const {
        return m_installingRepositorySkillID;
    }
    bool isRunningFirstLaunchMigration() const { return m_isRunningFirstLaunchMigration; }

    std::optional<RepositoryInstallBinding> selectedRepositoryBinding() const;
    // Moves the tools' skills into the managed library. It takes the refresh turn for the
    // whole run, so no refresh scans folders that are being moved.
    QCoro::Task<> runFirstLaunchMigration();

    // The directories an install for a tool uses: the one that serves it first, and every one
    // that serves the entry's tool (by name).
    std::optional<SkillRoot> preferredInstallDirectory(ToolKind tool) const;
    QList<SkillRoot> installDestinations(const std::optional<CatalogEntry>& entry) const;
    // Asks whether to install the selected row's repository skill for Codex, Claude and Cursor,
    // saying which directories are made and where the copy and the links go.
    void requestInstallSelectedRepositorySkill();
    // Makes the tools' missing directories, the managed copy and its links, and records the
    // install. One install at a time: another one asked for meanwhile is ignored. It takes the
    // refresh turn, so no refresh works on the checkout or the installs meanwhile.
    QCoro::Task<> installSelectedRepositorySkill(QList<ToolKind> tools);
    // Replaces the record of the same repository skill and copy, else the first of the same
    // repository skill or the same copy, else appends it.
    void upsertRepositoryBinding(const RepositoryInstallBinding& binding);

    // The skill directories.
    QString locationDescription(const QString& path) const;
    // Asks for a folder and tracks it as a new root. Both ways of adding a directory refuse,
    // with a message and changing nothing, what skillDirectoryRefusal refuses: the home folder
    // and Vesk's own folders.
    QCoro::Task<> addRoot();
    // Tracks the folder as a new install directory the user owns for the tool, then refreshes.
    QCoro::Task<> addManagedInstallDirectory(QString folder, ToolKind tool);
    void requestRemoveRoot(const SkillRoot& root);
    // Stops tracking a root the user added; an auto-detected root is turned off instead, as
    // discovery would bring it back. Nothing on disk changes.
    QCoro::Task<> removeRoot(QUuid rootID);
    // Turns a root that is off back on and refreshes, so its skills return; the refresh records
    // the activity line, if any.
    QCoro::Task<> turnOnRoot(QUuid rootID, std::optional<QString> activityMessage = std::nullopt);

    // The installs' steps of the model's refresh.
    // Takes the discovered roots in, keeping what was stored of each and every root the user
    // added.
    void reconcileRoots();
    // Stamps every root with the scan's time and its scan error, if any.
    void stampRoots(const QHash<QUuid, QString>& scanErrors);
    // Repairs the recorded installs' links and brings their copies up to date with their
    // sources.
    QCoro::Task<> reconcileRepositoryInstalls();

Q_SIGNALS:
    void rootsChanged();
    void repositoryBindingsChanged();
    void installingRepositorySkillIDChanged();
    void isRunningFirstLaunchMigrationChanged();

private:
    // Tests set the roots and the running install directly through it.
    friend class ModelTestAccess;
    void setRoots(const QList<SkillRoot>& roots);
    void setInstallingRepositorySkillID(const std::optional<QString>& id);
    void setRunningFirstLaunchMigration(bool running);
    // Moves the extras left under a tool's path that a link now leads from into the library,
    // as the migration leaves it, to the row that shows the skill there.
    void followMigratedSkills();

    AppModel& m_model;
    std::optional<QString> m_installingRepositorySkillID;
    bool m_isRunningFirstLaunchMigration = false;
};
