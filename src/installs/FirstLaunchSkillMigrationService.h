#pragma once

#include "library/FileHelpers.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct SkillMigrationResult {
    int migrated = 0; // folders moved into the managed library
    int linked = 0;   // links left at the old places, plus folders already linked there

    bool operator==(const SkillMigrationResult&) const = default;
};

// Moves the skill folders already present in the tools' own skill folders into the managed
// library, leaving a symbolic link at each old place so the tools keep finding them.
//
// Every step leaves the disk right on its own, so a sync stopped anywhere (a crash, a power
// loss) leaves each tool reading what it read, and the next sync finishes the work: a folder
// trades places in one rename with a link to its library name, and a link gives way in one
// rename to a link to its library entry, made first. Where the library lies on another file
// system, or the file system cannot trade two entries, or a library link leading to the folder
// holds its library name (what reads through that link must read the skill at every moment),
// the folder is copied into the library, the copy takes its library name in one rename, the
// link to the copy trades places with the folder in the tool's folder, and only then is the
// folder removed. What a sync builds before putting it in place waits in a hidden staging folder
// inside the library or the tool's folder that is to hold it; the next sync finishes from there
// what has to be finished and clears the rest. Only on a file system that cannot trade two
// entries does anything read nothing: what leads to an item set aside there, for the one step
// it is set aside.
class FirstLaunchSkillMigrationService {
public:
    // Creates a symbolic link at `link` storing `destination`.
    using LinkMaker = std::function<void(const QString& link, const QString& destination)>;
    // Called after each step that changes the disk.
    using StepObserver = std::function<void()>;
    // Renames an item in one step, as renameItem does.
    using Renamer =
        std::function<void(const QString& source, const QString& destination, RenameMode mode)>;

    explicit FirstLaunchSkillMigrationService(QString homeDirectoryURL,
                                              LinkMaker makeLink = createSymbolicLink,
                                              StepObserver afterStep = {},
                                              Renamer rename = renameItem);

    const QString& homeDirectoryURL() const { return m_homeDirectoryURL; }

    // Stops at the first file system error; what was moved and linked before it stays, and a
    // skill whose link cannot be made stays where it was, so no tool loses a skill. A link into
    // the library counts as linked and stays, so a second run moves nothing. A moved link, and a
    // link inside a moved folder, that stores a relative destination leading out of what moved
    // is made again from where it led (dangling or not), so every tool reads what it read
    // before; a link in the library that leads through a tool's link into the library is made
    // to lead there directly. `recordedCopies` are the copies that installs record: their paths
    // are never given to a tool's folder, even while a copy is missing; nor is a library name
    // that a tool's link leading nowhere leads to, so that the tool keeps reading nothing.
    SkillMigrationResult migrateExistingSkills(const QStringList& recordedCopies = {}) const;

    // Where an item once at `path` is after a migration: below the library folder that the
    // nearest link on the path into the library leads to, as the link left at a moved child's
    // place does. None for a path in the library and for one with no such link on it.
    std::optional<QString> migratedLocation(const QString& path) const;

    // The library folder for a child: its own name, unless another item already holds that
    // name (a link leading nowhere included) or `taken` (standardized paths) lists it, then
    // name-migrated-2, -3, ...
    static QString uniqueDestination(const QString& child, const QString& library,
                                     const QStringList& taken = {});

private:
    void step() const;
    QStringList finishStoppedSync(const QString& library, const QStringList& toolFolders,
                                  const QStringList& taken, SkillMigrationResult& result) const;
    bool isWholeCopyOf(const QString& copy, const QString& child, const QString& library,
                       const QStringList& taken) const;
    void putBackSetAside(const QString& folder) const;
    void clearEarlierStaging(const QString& library, const QStringList& toolFolders) const;
    void clearStaging(const QStringList& folders) const;
    void migrateChildren(const QString& library, const QStringList& toolFolders,
                         const QStringList& taken, SkillMigrationResult& result) const;
    void moveFolder(const QString& child, const QString& destination,
                    const QString& toolFolder) const;
    void copyThenLink(const QString& child, const QString& destination,
                      const QString& toolFolder) const;
    QString replaceInOneStep(const QString& replacement, const QString& place,
                             const QString& folder) const;
    void moveLink(const QString& child, const QString& destination,
                  const QString& toolFolder) const;
    void linkChildTo(const QString& child, const QString& destination,
                     const QString& toolFolder) const;
    void replaceLink(const QString& link, const QString& target, const QString& folder) const;
    void placeLink(const QString& place, const QString& target, const LinkMaker& makeLink,
                   const QString& folder) const;
    void repointLibraryLinks(const QString& library) const;

    QString m_homeDirectoryURL;
    LinkMaker m_makeLink;
    StepObserver m_afterStep;
    Renamer m_rename;
};
