/*
 * Turns two constant tables into the experiments screen's data. The flag table gives each flag its
 * group, title and description; the group table does the same for each group. Lookups index both
 * tables by enum value, and a compile-time check makes the tables' order match the enums'.
 * ExperimentDefinition::all builds QString definitions from the flag table once. Whether a flag is
 * on comes from the user's overrides, keyed by the flag's string name, falling back to the
 * default. Whether a group shows comes from the product surface policy.
 */
#include "model/ExperimentFlags.h"

#include <array>

namespace {

// The texts are char16_t literals so the table can stay constexpr; QStrings are made only when a
// definition or title is asked for.
struct FlagRow {
    ExperimentFlag flag;
    ExperimentGroup group;
    const char16_t* title;
    const char16_t* description;
};

using G = ExperimentGroup;
using F = ExperimentFlag;

// One row per ExperimentFlag, at the index of its enum value. A new flag needs its row at that
// index and a larger array size.
constexpr std::array<FlagRow, 21> kFlags{{
    {F::githubSources, G::github, u"GitHub Skill Sources",
     u"Track GitHub repos as skill sources inside the unified catalog."},
    {F::githubReviewQueue, G::github, u"GitHub Update Review Queue",
     u"Review incoming repo-backed skill changes before applying them."},
    {F::githubAutoApply, G::github, u"GitHub Auto-Apply",
     u"Allow opted-in repo sources to apply fetched updates automatically."},
    {F::workspaceMemberProfiles, G::collaboration, u"Workspace Member Profiles",
     u"Show shared workspace members and their activity inside the app."},
    {F::workspaceInvites, G::collaboration, u"Workspace Invites",
     u"Create and import invite bundles for collaborative shared workspaces."},
    {F::workspaceDiscovery, G::collaboration, u"Workspace Discovery",
     u"Surface who shared a skill and make workspace-visible skills easier to browse."},
    {F::hostedCollaborationPlanning, G::collaboration, u"Hosted Collaboration Planning",
     u"Plan a future hosted workspace/auth stack without changing the shipped shared-folder "
     u"transport."},
    {F::hostedCollaborationRuntime, G::collaboration, u"Hosted Collaboration Runtime",
     u"Sign into a hosted account, choose a shared hub directory, and prepare provider-backed "
     u"workspace sharing flows."},
    {F::skillQualityScore, G::quality, u"Skill Quality Score",
     u"Score skills based on completeness, metadata quality, and supporting artifacts."},
    {F::skillSnapshotHistory, G::workflow, u"Skill Snapshot History",
     u"Keep restorable local snapshots of edited skills."},
    {F::skillCollections, G::workflow, u"Skill Collections",
     u"Organize related skills into optional named groups."},
    {F::skillDependencies, G::workflow, u"Skill Dependencies",
     u"Declare related or delegated skills so larger workflows can compose narrower helpers."},
    {F::skillExamplePrompts, G::workflow, u"Example Prompts",
     u"Attach and browse example prompts or invocations for each skill."},
    {F::skillRunbookChecklists, G::quality, u"Runbook Checklists",
     u"Attach lightweight review or verification checklists to skills."},
    {F::skillTemplateVariables, G::workflow, u"Template Variables",
     u"Define reusable input variables and preview the rendered prompt before use or sharing."},
    {F::updateDiffInspector, G::quality, u"Update Diff Inspector",
     u"Inspect skill changes before accepting shared or repo-backed updates."},
    {F::skillOwnershipInsights, G::collaboration, u"Ownership Insights",
     u"Show ownership, last updater, and maintenance context on skills."},
    {F::publishGuardrails, G::quality, u"Publish Guardrails",
     u"Run pre-publish validation checks before a skill is shared broadly."},
    {F::skillStalenessAlerts, G::quality, u"Staleness Alerts",
     u"Flag skills that have gone stale compared with recent update activity."},
    {F::skillNotes, G::workflow, u"Skill Notes",
     u"Store private notes or reminders alongside a skill."},
    {F::skillDraftingAssistant, G::workflow, u"Skill Creation",
     u"Turn a natural-language request into a new editable SKILL.md using Codex app-server."},
}};

struct GroupRow {
    ExperimentGroup group;
    const char16_t* title;
    const char16_t* description;
};

// One row per ExperimentGroup, in the enum's order, so groupRow can index it directly.
constexpr std::array<GroupRow, 4> kGroups{{
    {G::github, u"GitHub", u"Repo-backed skill sources, review queues, and update automation."},
    {G::collaboration, u"Collaboration",
     u"Shared workspace visibility, invites, and future hosted collaboration."},
    {G::quality, u"Quality",
     u"Review guardrails, diff inspection, and maintenance quality signals."},
    {G::workflow, u"Workflow", u"Authoring tools that support creation, organization, and reuse."},
}};

// Indexes by the enum's value, which the static_assert below keeps in line with the row order; a
// value outside the enum reads past the array.
const GroupRow& groupRow(ExperimentGroup group) {
    return kGroups[size_t(group)];
}

// Only the collaboration group depends on the policy; the github, quality and workflow groups
// always show.
bool isVisible(ExperimentGroup group, const ProductSurfacePolicy& policy) {
    return group != ExperimentGroup::collaboration || policy.showsCollaborationSurface;
}

} // namespace

// The tables are indexed by the enumerations' values.
static_assert([] {
    // If two rows were swapped, say skillNotes placed before skillStalenessAlerts, kFlags[18].flag
    // would be 19 and the build would fail here.
    for (size_t i = 0; i < kFlags.size(); ++i) {
        if (size_t(kFlags[i].flag) != i)
            return false;
    }
    for (size_t i = 0; i < kGroups.size(); ++i) {
        if (size_t(kGroups[i].group) != i)
            return false;
    }
    return true;
}());

QString experimentGroupTitle(ExperimentGroup group) {
    return QString::fromUtf16(groupRow(group).title);
}

QString experimentGroupDescription(ExperimentGroup group) {
    return QString::fromUtf16(groupRow(group).description);
}

const QList<ExperimentDefinition>& ExperimentDefinition::all() {
    // Built on the first call and kept for the program's life, so the returned reference and
    // references from definition() stay valid. Every definition gets defaultEnabled false.
    static const QList<ExperimentDefinition> definitions = [] {
        QList<ExperimentDefinition> list;
        for (const FlagRow& row : kFlags)
            list.append({row.flag, QString::fromUtf16(row.title),
                         QString::fromUtf16(row.description), row.group, false});
        return list;
    }();
    return definitions;
}

const ExperimentDefinition& definition(ExperimentFlag flag) {
    // Indexing by the flag's value works because all() appends rows in kFlags order, which the
    // static_assert ties to the enum.
    return ExperimentDefinition::all()[qsizetype(flag)];
}

// Hashes every field that the defaulted operator== compares, so equal definitions hash equal.
size_t qHash(const ExperimentDefinition& definition, size_t seed) {
    return qHashMulti(seed, toString(definition.flag), definition.title, definition.description,
                      toString(definition.group), definition.defaultEnabled);
}

bool isExperimentEnabled(const ExperimentOverrides& overrides, ExperimentFlag flag) {
    // A flag with no entry under its string name gets its definition's default.
    return overrides.value(toString(flag), definition(flag).defaultEnabled);
}

ExperimentOverrides overridesSetting(const ExperimentOverrides& overrides, ExperimentFlag flag,
                                     bool enabled) {
    ExperimentOverrides result = overrides;
    // With a default of false, switching skillNotes on stores "skillNotes" → true, and switching
    // it off again removes the key, so the map holds only departures from the defaults.
    if (enabled != definition(flag).defaultEnabled)
        result.insert(toString(flag), enabled);
    else
        result.remove(toString(flag));
    return result;
}

QString experimentActivityMessage(ExperimentFlag flag, bool enabled) {
    // For example "Disabled experiment: Skill Notes"; the title comes from the table, not from the
    // flag's string name.
    return (enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) +
           QStringLiteral(" experiment: ") + definition(flag).title;
}

QList<ExperimentGroup> visibleExperimentGroups(const ProductSurfacePolicy& policy) {
    QList<ExperimentGroup> groups;
    // Follows enumValues' order; with the collaboration surface off this gives github, quality,
    // workflow.
    for (ExperimentGroup group : enumValues<ExperimentGroup>()) {
        if (isVisible(group, policy))
            groups.append(group);
    }
    return groups;
}

QList<ExperimentDefinition> experimentFlags(ExperimentGroup group) {
    QList<ExperimentDefinition> definitions;
    for (const ExperimentDefinition& definition : ExperimentDefinition::all()) {
        if (definition.group == group)
            definitions.append(definition);
    }
    return definitions;
}

QList<ExperimentDefinition> visibleExperimentDefinitions(ExperimentGroup group,
                                                         const ProductSurfacePolicy& policy) {
    // A hidden group yields an empty list, so nothing of it is shown or counted.
    return isVisible(group, policy) ? experimentFlags(group) : QList<ExperimentDefinition>();
}

int enabledExperimentCount(ExperimentGroup group, const ProductSurfacePolicy& policy,
                           const ExperimentOverrides& overrides) {
    int count = 0;
    // Only shown definitions count: a hidden collaboration group gives 0 even if its flags are
    // switched on in the overrides.
    for (const ExperimentDefinition& definition : visibleExperimentDefinitions(group, policy)) {
        if (isExperimentEnabled(overrides, definition.flag))
            ++count;
    }
    return count;
}
