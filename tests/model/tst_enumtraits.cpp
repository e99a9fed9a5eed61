/*
 * Checks, for every enumeration that has names, that each case's name reads back as that same case
 * and that near misses read as nothing. The data function builds one row per enumeration through
 * addEnumeration, which makes all the calls to toString and enumFromString and records what it
 * finds. The test function then only compares those records with the expected shapes. A row fails
 * when its enumeration has no cases, when a name reads back at another position, or when a
 * recased, padded, empty or unknown name is accepted.
 */
#include "codex/CodexRecords.h"
#include "editing/LineDiff.h"
#include "editing/PublishGuardrails.h"
#include "editing/SkillFeatureState.h"
#include "editing/SkillQuality.h"
#include "editing/SkillStaleness.h"
#include "library/CatalogEntry.h"
#include "library/EnumTraits.h"
#include "library/GitRepositoryModels.h"
#include "library/HostedCollaborationModels.h"
#include "library/SkillModels.h"
#include "library/WorkspaceModels.h"
#include "model/AppModel.h"
#include "model/ExperimentFlags.h"

#include <QTest>

namespace {

// The text with its first character's case flipped: names match case-sensitively.
QString recased(const QString& text) {
    // An empty name is returned as it is, so front() is only called when there is a character to
    // flip; the empty string is checked separately as an unknown name.
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    // Example: "codex" becomes "Codex" and "Codex" becomes "codex"; a first character with no
    // case, such as a digit, comes back unchanged, so that near miss equals the name itself and
    // would be listed as a stray match.
    return (first.isLower() ? first.toUpper() : first.toLower()) + text.mid(1);
}

// One row per enumeration: the names of its cases in order, the position of the case each
// name reads back as (-1 for none), and the near misses that were wrongly read as a case.
template <NamedEnum Enum> void addEnumeration(const char* enumeration) {
    const QList<Enum> values = enumValues<Enum>();
    QStringList names;
    QList<int> readBack;
    QStringList strayMatches;
    for (const Enum value : values) {
        const QString name = toString(value);
        names.append(name);
        const std::optional<Enum> read = enumFromString<Enum>(name);
        // Storing a position rather than the value lets rows of different enumerations share one
        // QList<int> column; a correct round trip gives 0, 1, 2 and so on.
        readBack.append(read ? int(values.indexOf(*read)) : -1);
        // Three near misses per name: first letter's case flipped, a trailing space and a leading
        // space; any of them parsing means the lookup ignores case or trims.
        for (const QString& nearMiss : {recased(name), QString(name + u' '), QString(u' ' + name)})
            if (enumFromString<Enum>(nearMiss))
                strayMatches.append(nearMiss);
    }
    // The empty string and a name no enumeration uses are tried once per enumeration, not once per
    // case.
    for (const QString& unknown : {QString(), QStringLiteral("noSuchCase")})
        if (enumFromString<Enum>(unknown))
            strayMatches.append(unknown);
    // The enumeration's name is the row tag, so a failure report names the enumeration.
    QTest::newRow(enumeration) << names << readBack << strayMatches;
}

} // namespace

class TestEnumTraits : public QObject {
    Q_OBJECT

private slots:
    void namesRoundTrip_data();
    void namesRoundTrip();
};

void TestEnumTraits::namesRoundTrip_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("readBack");
    QTest::addColumn<QStringList>("strayMatches");
    addEnumeration<ToolKind>("ToolKind");
    addEnumeration<SkillRootKind>("SkillRootKind");
    addEnumeration<WorkspaceTransportKind>("WorkspaceTransportKind");
    addEnumeration<WorkspaceActivityKind>("WorkspaceActivityKind");
    addEnumeration<GitRepositorySyncPolicy>("GitRepositorySyncPolicy");
    addEnumeration<HostedCollaborationProviderKind>("HostedCollaborationProviderKind");
    addEnumeration<HostedAuthStrategy>("HostedAuthStrategy");
    addEnumeration<HostedWorkspaceAccessMode>("HostedWorkspaceAccessMode");
    addEnumeration<HostedRuntimeMode>("HostedRuntimeMode");
    addEnumeration<CatalogStatus>("CatalogStatus");
    addEnumeration<CatalogFilter>("CatalogFilter");
    addEnumeration<CatalogSortOrder>("CatalogSortOrder");
    addEnumeration<CatalogSourceKind>("CatalogSourceKind");
    addEnumeration<SkillStalenessState>("SkillStalenessState");
    addEnumeration<SkillQualitySignalStatus>("SkillQualitySignalStatus");
    addEnumeration<PublishGuardrailSeverity>("PublishGuardrailSeverity");
    addEnumeration<SkillDependencyKind>("SkillDependencyKind");
    addEnumeration<TextDiffLine::Kind>("TextDiffLine::Kind");
    addEnumeration<SuggestedSkillSupportingFileKind>("SuggestedSkillSupportingFileKind");
    addEnumeration<ExperimentFlag>("ExperimentFlag");
    addEnumeration<ExperimentGroup>("ExperimentGroup");
    addEnumeration<SidebarDestination>("SidebarDestination");
}

void TestEnumTraits::namesRoundTrip() {
    QFETCH(QStringList, names);
    QFETCH(QList<int>, readBack);
    QFETCH(QStringList, strayMatches);
    QList<int> positions;
    for (int position = 0; position < names.size(); ++position)
        positions.append(position);
    // An enumeration with no cases would pass both comparisons below with empty lists, so
    // emptiness fails on its own.
    QVERIFY(!names.isEmpty());
    // Position i must read back as position i; for three cases the expected list is 0, 1, 2.
    QCOMPARE(readBack, positions);
    // Any accepted near miss makes this list non-empty and shows up in the comparison.
    QCOMPARE(strayMatches, QStringList());
}

QTEST_GUILESS_MAIN(TestEnumTraits)
#include "tst_enumtraits.moc"
