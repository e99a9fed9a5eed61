#pragma once

#include "library/GitRepositoryModels.h"
#include "library/GitRepositorySkill.h"
#include "library/LocaleCollation.h"
#include "library/SkillModels.h"
#include "library/SkillScanner.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// Reads the skills in the checkouts of GitHub sources, and maps changed files to the skill
// folders they touch. It writes nothing and runs no git command; its calls read the disk and
// belong on a worker thread. Holds nothing mutable, so several calls may run at once.
//
// A checkout comes from elsewhere, so nothing outside it is ever read: its folder must be the
// source's own folder among the checkouts, the tracked folder must not lead out of it, and a
// SKILL.md that links out of it is skipped.
class GitCheckoutScanner {
public:
    GitCheckoutScanner(QString homeDirectoryURL, QString repositoriesDirectory,
                       QCollator collator = localeCollator());

    const QString& repositoriesDirectory() const { return m_repositoriesDirectory; }
    // The folder a source's checkout lives in: its id in upper case among the checkouts.
    QString checkoutPath(const QUuid& sourceID) const;

    // Each throws the GitRepositoryStoreError its name says when the source fails it.
    void checkCheckoutPath(const GitRepositorySource& source) const;
    static void checkTrackedSubpath(const GitRepositorySource& source);
    void checkScanRoot(const GitRepositorySource& source) const;

    // The skills of every source, sorted by name (stable: equal names keep the sources' order).
    // Skipped: a source whose checkout is not its own folder or not there, whose tracked folder
    // is missing or leads outside the checkout, and one whose last refresh failed before it
    // had a clone (a failed fetch keeps the skills of the existing clone listed).
    QList<GitRepositorySkill> scanSkills(const QList<GitRepositorySource>& sources) const;

    // The skill folders, relative to the checkout, that the changed files touch: folders the
    // checkout holds now, and new "SKILL.md" folders inside the tracked subpath. Each once, in
    // the order first touched.
    QStringList changedSkillDirectories(const GitRepositorySource& source,
                                        const QStringList& changedFiles) const;

    // The changed files of the source's pending update that belong to the skill found in its
    // checkout, in the update's order.
    QStringList pendingChangedFiles(const LocalSkill& skill,
                                    const GitRepositorySource& source) const;

    // What the id of every repository skill of the source begins with.
    static QString repositorySkillIDPrefix(const QUuid& sourceID);

    // True when a ".git" folder or file (not a link) stands directly in the checkout.
    static bool hasClone(const QString& checkout);

    // True without a tracked subpath, or when the path is the subpath or lies below it.
    static bool isInTrackedSubpath(const QString& path, const GitRepositorySource& source);

private:
    bool isReadable(const GitRepositorySource& source) const;
    QList<LocalSkill> scanCheckout(const GitRepositorySource& source,
                                   const std::optional<QString>& scanError) const;

    SkillScanner m_scanner;
    QString m_repositoriesDirectory;
    QCollator m_collator;
};
