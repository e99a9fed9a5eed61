#pragma once

#include "library/EnumTraits.h"
#include "workspace/ProductSurfacePolicy.h"

#include <QList>
#include <QMap>
#include <QString>

// Every optional feature sits behind one of these; all are off until the user switches them on.
enum class ExperimentFlag {
    githubSources,
    githubReviewQueue,
    githubAutoApply,
    workspaceMemberProfiles,
    workspaceInvites,
    workspaceDiscovery,
    hostedCollaborationPlanning,
    hostedCollaborationRuntime,
    skillQualityScore,
    skillSnapshotHistory,
    skillCollections,
    skillDependencies,
    skillExamplePrompts,
    skillRunbookChecklists,
    skillTemplateVariables,
    updateDiffInspector,
    skillOwnershipInsights,
    publishGuardrails,
    skillStalenessAlerts,
    skillNotes,
    skillDraftingAssistant
};

template <> struct EnumTraits<ExperimentFlag> {
    static constexpr EnumName<ExperimentFlag> names[] = {
        {ExperimentFlag::githubSources, u"githubSources"},
        {ExperimentFlag::githubReviewQueue, u"githubReviewQueue"},
        {ExperimentFlag::githubAutoApply, u"githubAutoApply"},
        {ExperimentFlag::workspaceMemberProfiles, u"workspaceMemberProfiles"},
        {ExperimentFlag::workspaceInvites, u"workspaceInvites"},
        {ExperimentFlag::workspaceDiscovery, u"workspaceDiscovery"},
        {ExperimentFlag::hostedCollaborationPlanning, u"hostedCollaborationPlanning"},
        {ExperimentFlag::hostedCollaborationRuntime, u"hostedCollaborationRuntime"},
        {ExperimentFlag::skillQualityScore, u"skillQualityScore"},
        {ExperimentFlag::skillSnapshotHistory, u"skillSnapshotHistory"},
        {ExperimentFlag::skillCollections, u"skillCollections"},
        {ExperimentFlag::skillDependencies, u"skillDependencies"},
        {ExperimentFlag::skillExamplePrompts, u"skillExamplePrompts"},
        {ExperimentFlag::skillRunbookChecklists, u"skillRunbookChecklists"},
        {ExperimentFlag::skillTemplateVariables, u"skillTemplateVariables"},
        {ExperimentFlag::updateDiffInspector, u"updateDiffInspector"},
        {ExperimentFlag::skillOwnershipInsights, u"skillOwnershipInsights"},
        {ExperimentFlag::publishGuardrails, u"publishGuardrails"},
        {ExperimentFlag::skillStalenessAlerts, u"skillStalenessAlerts"},
        {ExperimentFlag::skillNotes, u"skillNotes"},
        {ExperimentFlag::skillDraftingAssistant, u"skillDraftingAssistant"},
    };
};

enum class ExperimentGroup { github, collaboration, quality, workflow };

template <> struct EnumTraits<ExperimentGroup> {
    static constexpr EnumName<ExperimentGroup> names[] = {
        {ExperimentGroup::github, u"github"},
        {ExperimentGroup::collaboration, u"collaboration"},
        {ExperimentGroup::quality, u"quality"},
        {ExperimentGroup::workflow, u"workflow"},
    };
};

// The heading and the one-line description of a group on the experiments screen.
QString experimentGroupTitle(ExperimentGroup group);
QString experimentGroupDescription(ExperimentGroup group);

struct ExperimentDefinition {
    ExperimentFlag flag = ExperimentFlag::githubSources;
    QString title;
    QString description;
    ExperimentGroup group = ExperimentGroup::github;
    bool defaultEnabled = false;

    bool operator==(const ExperimentDefinition&) const = default;

    // One definition per flag, in the flags' order.
    static const QList<ExperimentDefinition>& all();
};

size_t qHash(const ExperimentDefinition& definition, size_t seed = 0);

// The flag's row of the table.
const ExperimentDefinition& definition(ExperimentFlag flag);

// The user's choices keyed by a flag's string value; it holds only choices that differ from
// the default, and keys that name no flag are carried along unread.
using ExperimentOverrides = QMap<QString, bool>;

// The stored choice, else the flag's default.
bool isExperimentEnabled(const ExperimentOverrides& overrides, ExperimentFlag flag);

// The overrides after the user switches the flag: a choice equal to the default removes the
// entry instead of storing it.
ExperimentOverrides overridesSetting(const ExperimentOverrides& overrides, ExperimentFlag flag,
                                     bool enabled);

// The activity line of a switch, such as "Enabled experiment: GitHub Skill Sources".
QString experimentActivityMessage(ExperimentFlag flag, bool enabled);

// The groups the experiments screen shows, in order; the collaboration group only while the
// collaboration surface is on.
QList<ExperimentGroup> visibleExperimentGroups(const ProductSurfacePolicy& policy);

// The definitions of one group, in table order.
QList<ExperimentDefinition> experimentFlags(ExperimentGroup group);

// The definitions of one group that the screen shows.
QList<ExperimentDefinition> visibleExperimentDefinitions(ExperimentGroup group,
                                                         const ProductSurfacePolicy& policy);

// How many of the shown definitions of a group are on.
int enabledExperimentCount(ExperimentGroup group, const ProductSurfacePolicy& policy,
                           const ExperimentOverrides& overrides);
