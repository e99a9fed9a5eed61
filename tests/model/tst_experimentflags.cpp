/*
 * Tests the experiment-flag table and the functions built on it: the order and texts of the
 * definitions, how flags fall into groups, how overrides are stored and read, how the product
 * surface hides the collaboration group, and the activity message. Overrides are keyed by flag
 * name and start empty; overridesSetting returns a new value rather than changing the one passed
 * in, so each step reassigns it. Every flag defaults to off, so empty overrides mean all flags
 * off.
 */
#include "model/ExperimentFlags.h"

#include <QTest>

namespace {

// Names come out in the order the definitions are given, so list comparisons check order as well
// as membership.
QStringList flagNames(const QList<ExperimentDefinition>& definitions) {
    QStringList names;
    for (const ExperimentDefinition& definition : definitions)
        names.append(toString(definition.flag));
    return names;
}

QStringList groupNames(const QList<ExperimentGroup>& groups) {
    QStringList names;
    for (ExperimentGroup group : groups)
        names.append(toString(group));
    return names;
}

// The policy's one boolean decides whether the collaboration group is shown; these two values
// cover both cases.
const ProductSurfacePolicy surfaceOff{false};
const ProductSurfacePolicy surfaceOn{true};

} // namespace

class TestExperimentFlags : public QObject {
    Q_OBJECT

private slots:
    void tableOrderAndTexts();
    void groups();
    void overrideRules();
    void visibilityFollowsTheSurface();
    void activityMessage();
};

void TestExperimentFlags::tableOrderAndTexts() {
    const QList<ExperimentDefinition>& all = ExperimentDefinition::all();
    // The table and the enumeration must both hold 21 entries; adding a flag means changing this
    // count.
    QCOMPARE(all.size(), 21);
    QCOMPARE(enumValues<ExperimentFlag>().size(), 21);
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The table is in enumeration order, so position i of one is position i of the other;
        // definition(flag) gives back that same entry, every flag is off by default and every name
        // round-trips.
        QVERIFY(all[i].flag == enumValues<ExperimentFlag>()[i]);
        QVERIFY(!all[i].defaultEnabled);
        QCOMPARE(definition(all[i].flag), all[i]);
        QVERIFY(enumFromString<ExperimentFlag>(toString(all[i].flag)) == all[i].flag);
    }
    // Spot checks of the first, seventh, fourteenth and last entries pin names, titles,
    // descriptions and a group, all of which are user-visible text.
    QCOMPARE(toString(all.first().flag), QString("githubSources"));
    QCOMPARE(all.first().title, QString("GitHub Skill Sources"));
    QCOMPARE(toString(all[6].flag), QString("hostedCollaborationPlanning"));
    QCOMPARE(all[6].description, QString("Plan a future hosted workspace/auth stack without "
                                         "changing the shipped shared-folder transport."));
    QCOMPARE(toString(all[13].flag), QString("skillRunbookChecklists"));
    QVERIFY(all[13].group == ExperimentGroup::quality);
    QCOMPARE(toString(all.last().flag), QString("skillDraftingAssistant"));
    QCOMPARE(all.last().title, QString("Skill Creation"));
    QCOMPARE(all.last().description,
             QString("Turn a natural-language request into a new editable SKILL.md using Codex "
                     "app-server."));
    // Names are case-sensitive: a capitalised first letter does not parse.
    QVERIFY(!enumFromString<ExperimentFlag>("GithubSources"));
    // Equal definitions must hash alike, as QHash needs of equal keys.
    QCOMPARE(qHash(all[0]), qHash(definition(ExperimentFlag::githubSources)));
}

void TestExperimentFlags::groups() {
    QCOMPARE(groupNames(enumValues<ExperimentGroup>()),
             QStringList({"github", "collaboration", "quality", "workflow"}));
    QCOMPARE(experimentGroupTitle(ExperimentGroup::github), QString("GitHub"));
    QCOMPARE(experimentGroupDescription(ExperimentGroup::workflow),
             QString("Authoring tools that support creation, organization, and reuse."));
    // Flags inside a group keep table order; quality holds five and collaboration six, the six
    // that show when the surface is on.
    QCOMPARE(flagNames(experimentFlags(ExperimentGroup::quality)),
             QStringList({"skillQualityScore", "skillRunbookChecklists", "updateDiffInspector",
                          "publishGuardrails", "skillStalenessAlerts"}));
    QCOMPARE(flagNames(experimentFlags(ExperimentGroup::collaboration)),
             QStringList({"workspaceMemberProfiles", "workspaceInvites", "workspaceDiscovery",
                          "hostedCollaborationPlanning", "hostedCollaborationRuntime",
                          "skillOwnershipInsights"}));
}

void TestExperimentFlags::overrideRules() {
    ExperimentOverrides overrides;
    // With no overrides every flag reads as its default, which the table test showed is off.
    for (ExperimentFlag flag : enumValues<ExperimentFlag>())
        QVERIFY(!isExperimentEnabled(overrides, flag));

    // A non-default value is stored under the flag's name string.
    overrides = overridesSetting(overrides, ExperimentFlag::githubSources, true);
    QCOMPARE(overrides, ExperimentOverrides({{"githubSources", true}}));
    QVERIFY(isExperimentEnabled(overrides, ExperimentFlag::githubSources));
    // Setting a flag back to its default removes the entry rather than storing false, so the
    // overrides hold only departures from the defaults.
    overrides = overridesSetting(overrides, ExperimentFlag::githubSources, false);
    QVERIFY(overrides.isEmpty());

    // An entry equal to the default, written by another program, reads as that value and goes
    // at the next switch to the default; keys that name no flag are carried along.
    overrides = {{"skillNotes", false}, {"retiredFlag", true}};
    QVERIFY(!isExperimentEnabled(overrides, ExperimentFlag::skillNotes));
    overrides = overridesSetting(overrides, ExperimentFlag::skillNotes, false);
    QCOMPARE(overrides, ExperimentOverrides({{"retiredFlag", true}}));
}

void TestExperimentFlags::visibilityFollowsTheSurface() {
    // With the surface off only the collaboration group drops out; the other groups keep their
    // order.
    QCOMPARE(groupNames(visibleExperimentGroups(surfaceOff)),
             QStringList({"github", "quality", "workflow"}));
    QCOMPARE(groupNames(visibleExperimentGroups(surfaceOn)),
             QStringList({"github", "collaboration", "quality", "workflow"}));
    // Off, the collaboration group lists no definitions; on, all six of them.
    QVERIFY(visibleExperimentDefinitions(ExperimentGroup::collaboration, surfaceOff).isEmpty());
    QCOMPARE(visibleExperimentDefinitions(ExperimentGroup::collaboration, surfaceOn).size(), 6);

    ExperimentOverrides overrides;
    overrides = overridesSetting(overrides, ExperimentFlag::workspaceInvites, true);
    overrides = overridesSetting(overrides, ExperimentFlag::publishGuardrails, true);
    overrides = overridesSetting(overrides, ExperimentFlag::skillStalenessAlerts, true);
    // A hidden collaboration flag keeps its state but counts nowhere.
    QVERIFY(isExperimentEnabled(overrides, ExperimentFlag::workspaceInvites));
    // Counts only flags that are both visible and enabled: workspaceInvites is on but hidden with
    // the surface off, so 0, and visible with it on, so 1.
    QCOMPARE(enabledExperimentCount(ExperimentGroup::collaboration, surfaceOff, overrides), 0);
    QCOMPARE(enabledExperimentCount(ExperimentGroup::collaboration, surfaceOn, overrides), 1);
    // publishGuardrails and skillStalenessAlerts are both quality flags and quality stays visible,
    // so 2.
    QCOMPARE(enabledExperimentCount(ExperimentGroup::quality, surfaceOff, overrides), 2);
    // Each definition has one group and none of the three enabled flags is in workflow, so 0.
    QCOMPARE(enabledExperimentCount(ExperimentGroup::workflow, surfaceOff, overrides), 0);
}

void TestExperimentFlags::activityMessage() {
    // The message is "Enabled" or "Disabled", then " experiment: " and the flag's title;
    // skillExamplePrompts's title is "Example Prompts".
    QCOMPARE(experimentActivityMessage(ExperimentFlag::githubSources, true),
             QString("Enabled experiment: GitHub Skill Sources"));
    QCOMPARE(experimentActivityMessage(ExperimentFlag::skillExamplePrompts, false),
             QString("Disabled experiment: Example Prompts"));
}

QTEST_GUILESS_MAIN(TestExperimentFlags)
#include "tst_experimentflags.moc"
