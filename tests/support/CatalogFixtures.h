/*
 * Builds catalog inputs for model tests: a local skill, a repository skill and a workspace skill
 * with predictable fields, plus readers that turn catalog rows into lists of display names or ids
 * for comparison. Each builder derives the slug, summary and paths from the name or folder passed
 * in, so entries built from the same name agree on them.
 */
#pragma once

#include "library/CatalogEntry.h"
#include "support/Fixtures.h"

#include <QCollator>
#include <QLocale>
#include <QUuid>

// Small builders of catalog inputs for the model tests.
namespace CatalogFixtures {

using Fixtures::englishCollator;

// A fixed UTC time on the given day of one month, so test timestamps never depend on the clock or
// the time zone.
inline QDateTime at(int day) {
    return QDateTime(QDate(2026, 3, day), QTime(9, 30), Qt::UTC);
}

// A function-local static gives one shared id that every repository skill uses as its source.
inline const QUuid& sourceID() {
    static const QUuid id = QUuid::fromString(u"6f1c2a1e-8d3b-4c55-9a0e-3b7f4d2c1a90");
    return id;
}

// The id is the path, so two skills built at the same path collide; the root id defaults to a null
// QUuid.
inline LocalSkill local(const QString& path, const QString& name, const QString& hash,
                        const QUuid& rootID = {},
                        SkillRootKind rootKind = SkillRootKind::codexSkills) {
    LocalSkill skill;
    skill.id = path;
    skill.rootID = rootID;
    skill.rootKind = rootKind;
    skill.tool = ToolKind::codex;
    skill.containerPath = path;
    skill.documentPath = path + QStringLiteral("/SKILL.md");
    skill.name = name;
    // The slug is the name lower-cased with spaces turned into hyphens: "Code Review" gives
    // "code-review".
    skill.slug = name.toLower().replace(u' ', u'-');
    skill.summary = QStringLiteral("About ") + name;
    skill.body = QStringLiteral("Body of ") + name;
    skill.contentHash = hash;
    return skill;
}

inline GitRepositorySkill repository(const QString& folder, const QString& name,
                                     const QString& hash) {
    GitRepositorySkill skill;
    skill.containerPath = QStringLiteral("/checkouts/tools/") + folder;
    skill.id = QStringLiteral("github:6F1C2A1E-8D3B-4C55-9A0E-3B7F4D2C1A90:") + skill.containerPath;
    skill.sourceID = sourceID();
    skill.sourceName = QStringLiteral("acme/tools");
    skill.tool = ToolKind::claude;
    skill.name = name;
    skill.slug = name.toLower().replace(u' ', u'-');
    skill.summary = QStringLiteral("Shared ") + name;
    skill.contentHash = hash;
    return skill;
}

// The package path ends in the slug, so "Release Notes" lands in /workspace/skills/release-notes;
// updatedAt is always at(1).
inline WorkspaceSkill workspace(const QString& id, const QString& name, const QString& hash) {
    WorkspaceSkill skill;
    skill.metadata.workspaceSkillID = id;
    skill.metadata.name = name;
    skill.metadata.slug = name.toLower().replace(u' ', u'-');
    skill.metadata.summary = QStringLiteral("Workspace ") + name;
    skill.metadata.sourceTool = ToolKind::cursor;
    skill.metadata.contentHash = hash;
    skill.metadata.updatedAt = at(1);
    skill.packagePath = QStringLiteral("/workspace/skills/") + skill.metadata.slug;
    return skill;
}

// Of a list of rows or of the rows the catalog shows.
template <typename Rows> QStringList names(const Rows& entries) {
    QStringList result;
    for (const CatalogEntry& entry : entries)
        result.append(entry.displayName());
    return result;
}

inline QStringList ids(const QList<CatalogEntry>& entries) {
    QStringList result;
    for (const CatalogEntry& entry : entries)
        result.append(entry.id);
    return result;
}

} // namespace CatalogFixtures
