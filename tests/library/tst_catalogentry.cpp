/*
 * Tests CatalogEntry, which combines up to three sides of a skill (local, repository and
 * workspace) with optional bindings. From those sides it derives its name, summary, slug, path,
 * tool, date, keys, source label and recovery suggestions. The sides are built with the local(),
 * repository() and workspace() fixtures. The cases show which present side supplies each field and
 * what stands in when no side is set. The enum string conversions and the text chosen for recovery
 * suggestions are also pinned down.
 */
#include "library/CatalogEntry.h"
#include "support/CatalogFixtures.h"

#include <QTest>

using namespace CatalogFixtures;

class TestCatalogEntry : public QObject {
    Q_OBJECT

private slots:
    void enumerationsRoundTrip();
    void entryWithoutSides();
    void workspaceOnlyEntry();
    void firstPresentSideWinsEvenWhenEmpty();
    void repositoryBackedLocalEntry();
    void tool_data();
    void tool();
    void deduplicationKey();
    void recoverySuggestions_data();
    void recoverySuggestions();
};

void TestCatalogEntry::enumerationsRoundTrip() {
    // These counts fix the number of enumerators: 7 statuses, 6 filters and 4 sort orders; adding
    // or removing one must change them.
    QCOMPARE(enumValues<CatalogStatus>().size(), 7);
    // Each value's name has to parse back to the same value.
    for (CatalogStatus status : enumValues<CatalogStatus>())
        QVERIFY(enumFromString<CatalogStatus>(toString(status)) == status);
    QCOMPARE(enumValues<CatalogFilter>().size(), 6);
    for (CatalogFilter filter : enumValues<CatalogFilter>())
        QVERIFY(enumFromString<CatalogFilter>(toString(filter)) == filter);
    QCOMPARE(enumValues<CatalogSortOrder>().size(), 4);
    for (CatalogSortOrder order : enumValues<CatalogSortOrder>())
        QVERIFY(enumFromString<CatalogSortOrder>(toString(order)) == order);
    QCOMPARE(toString(CatalogStatus::modifiedLocally), QString("modifiedLocally"));
    QCOMPARE(toString(CatalogSortOrder::alphabeticalDescending), QString("alphabeticalDescending"));
    QVERIFY(enumFromString<CatalogSourceKind>("localRoot") == CatalogSourceKind::localRoot);
    // Strings that are not exact enumerator names, like the capitalised "Synced" or "installed",
    // parse to an empty result.
    QVERIFY(!enumFromString<CatalogStatus>("Synced"));
    QVERIFY(!enumFromString<CatalogFilter>("installed"));
}

void TestCatalogEntry::entryWithoutSides() {
    CatalogEntry entry;
    entry.id = "orphan";
    // With no side set, every field falls back: "Untitled Skill", slug "unknown", an empty path
    // and summary, the generic tool and no date or deduplication key. The feature key becomes
    // "catalog:" plus the id, and the label becomes "Local Directory".
    QCOMPARE(entry.displayName(), QString("Untitled Skill"));
    QCOMPARE(entry.slug(), QString("unknown"));
    QCOMPARE(entry.path(), QString());
    QCOMPARE(entry.summary(), QString());
    QVERIFY(entry.tool() == ToolKind::generic);
    QVERIFY(!entry.updatedAt());
    QVERIFY(!entry.deduplicationKey());
    QCOMPARE(entry.featureKey(), QString("catalog:orphan"));
    QCOMPARE(entry.sourceLabel(), QString("Local Directory"));
}

void TestCatalogEntry::workspaceOnlyEntry() {
    CatalogEntry entry;
    entry.id = "W-1";
    entry.workspaceSkill = workspace("W-1", "Release Notes", "aa");
    QCOMPARE(entry.displayName(), QString("Release Notes"));
    // The name, summary, slug and date all come from the workspace fixture; the feature key is
    // "workspace:" plus the workspace id.
    QCOMPARE(entry.summary(), QString("Workspace Release Notes"));
    QCOMPARE(entry.slug(), QString("release-notes"));
    QCOMPARE(entry.path(), QString("/workspace/skills/release-notes"));
    QCOMPARE(entry.featureKey(), QString("workspace:W-1"));
    QVERIFY(entry.isWorkspaceOnly());
    QVERIFY(!entry.isRepositoryOnly());
    QVERIFY(entry.primarySourceKind() == CatalogSourceKind::workspace);
    QCOMPARE(entry.sourceLabel(), QString("Workspace"));
    QCOMPARE(entry.updatedAt(), std::optional<QDateTime>(at(1)));
}

void TestCatalogEntry::firstPresentSideWinsEvenWhenEmpty() {
    CatalogEntry entry;
    entry.localSkill = local("/codex/a", "A", "aa");
    // With the local summary cleared, summary() stays empty rather than borrowing "Shared A"'s.
    // The first side present supplies it even when empty.
    entry.localSkill->summary.clear();
    entry.localRootName = "Codex";
    entry.workspaceSkill = workspace("W-1", "Shared A", "aa");
    QCOMPARE(entry.summary(), QString());
    QCOMPARE(entry.displayName(), QString("A"));
    QCOMPARE(entry.featureKey(), QString("local:/codex/a"));
    // The label reads "Workspace" although a local side with root name "Codex" is present.
    QCOMPARE(entry.sourceLabel(), QString("Workspace"));
    // A local file without a readable date defers to the workspace's date.
    QCOMPARE(entry.updatedAt(), std::optional<QDateTime>(at(1)));
    // Once the local side has a date, that date replaces the workspace one.
    entry.localSkill->lastModifiedAt = at(5);
    QCOMPARE(entry.updatedAt(), std::optional<QDateTime>(at(5)));
}

void TestCatalogEntry::repositoryBackedLocalEntry() {
    CatalogEntry entry;
    entry.repositorySkill = repository("lint", "Lint", "bb");
    // A repository side alone makes the entry repository-only. Its feature key is "repo:" followed
    // by the fixture's repository identifier, a colon and the checkout path.
    QVERIFY(entry.isRepositoryOnly());
    QCOMPARE(entry.featureKey(),
             QString("repo:6F1C2A1E-8D3B-4C55-9A0E-3B7F4D2C1A90:/checkouts/tools/lint"));
    entry.localSkill = local("/managed/lint", "Lint", "bb");
    // Adding a local side ends repository-only. The source kind and label still come from the
    // repository, while the path now comes from the local side.
    QVERIFY(!entry.isRepositoryOnly());
    QVERIFY(entry.primarySourceKind() == CatalogSourceKind::github);
    QCOMPARE(entry.sourceLabel(), QString("acme/tools"));
    QCOMPARE(entry.path(), QString("/managed/lint"));
}

void TestCatalogEntry::tool_data() {
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<int>("localTool");
    QTest::addColumn<bool>("hasRepository");
    QTest::addColumn<bool>("hasWorkspace");
    QTest::addColumn<int>("expected");
    // ToolKind values are held as ints in the data table and turned back into ToolKind in tool().
    const int codex = int(ToolKind::codex), claude = int(ToolKind::claude),
              cursor = int(ToolKind::cursor), generic = int(ToolKind::generic);
    // A local tool other than generic wins. With a generic local tool, a repository side gives
    // claude, otherwise a workspace side gives cursor, otherwise the result stays generic.
    QTest::newRow("local tool") << true << codex << true << true << codex;
    QTest::newRow("generic local, repository") << true << generic << true << true << claude;
    QTest::newRow("generic local, workspace") << true << generic << false << true << cursor;
    QTest::newRow("generic local alone") << true << generic << false << false << generic;
    QTest::newRow("workspace only") << false << generic << false << true << cursor;
}

void TestCatalogEntry::tool() {
    QFETCH(bool, hasLocal);
    QFETCH(int, localTool);
    QFETCH(bool, hasRepository);
    QFETCH(bool, hasWorkspace);
    QFETCH(int, expected);
    CatalogEntry entry;
    if (hasLocal) {
        entry.localSkill = local("/a", "A", "aa");
        entry.localSkill->tool = ToolKind(localTool);
    }
    if (hasRepository)
        entry.repositorySkill = repository("a", "A", "aa");
    if (hasWorkspace)
        entry.workspaceSkill = workspace("W", "A", "aa");
    QCOMPARE(int(entry.tool()), expected);
}

void TestCatalogEntry::deduplicationKey() {
    CatalogEntry entry;
    // The key joins the slug, lowercased from "Release-Notes", with the third fixture argument:
    // "release-notes|abc".
    entry.localSkill = local("/a", "Release Notes", "abc");
    entry.localSkill->slug = "Release-Notes";
    QCOMPARE(entry.deduplicationKey(), std::optional<QString>("release-notes|abc"));
    // A repository side with the same third value "abc" keeps the key, although its name differs.
    entry.repositorySkill = repository("a", "Other", "abc");
    QCOMPARE(entry.deduplicationKey(), std::optional<QString>("release-notes|abc"));
    entry.workspaceSkill = workspace("W", "A", "def");
    // A workspace side with a different value, "def", removes the key altogether.
    QVERIFY(!entry.deduplicationKey());
}

void TestCatalogEntry::recoverySuggestions_data() {
    QTest::addColumn<QString>("repositoryConflict");
    QTest::addColumn<QString>("workspaceConflict");
    QTest::addColumn<QString>("dismissed");
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<bool>("hasWorkspace");
    QTest::addColumn<QStringList>("expected");

    // Expected suggestion lists; each data row expects one of them, or an empty list.
    const QStringList reinstall{
        "Reinstall the GitHub skill to recreate the editable local copy and its linked app "
        "directories.",
        "If you intentionally removed the install, remove or reinstall the linked GitHub binding "
        "from the detail view."};
    const QStringList decide{
        "Decide whether the installed local edits or the GitHub source should win.",
        "Use the GitHub panel to reinstall from the source if you want to reset the local linked "
        "copy."};
    const QStringList recreate{
        "Install or recreate a local copy before you re-enable sync for this skill.",
        "Once the local copy exists again, refresh Vesk so the binding can recover cleanly."};
    const QStringList republish{
        "Republish the local skill if the shared package should exist again.",
        "If the workspace package was intentionally removed, disable sync for this binding to "
        "clear the warning."};
    const QStringList compare{
        "Compare the local and shared copies in Finder before you overwrite either side.",
        "Resolve the markdown manually, then save or publish the version you want to keep.",
        "Leave auto-apply off until both copies match again."};

    QTest::newRow("nothing") << ""
                             << ""
                             << "" << true << true << QStringList();
    // A repository conflict about the missing editable copy gives the reinstall advice.
    QTest::newRow("repository copy missing")
        << "The installed editable copy is missing from its primary local directory."
        << ""
        << "" << true << false << reinstall;
    // Any other repository conflict gives the decide advice, and it wins over the workspace
    // conflict set in the same row.
    QTest::newRow("repository edits") << "Both sides changed."
                                      << "Local copy is missing."
                                      << "" << false << false << decide;
    // A workspace conflict mentioning "missing" gives the recreate advice while the local side is
    // absent. The following rows show the match ignores case and also finds the word inside a
    // longer one.
    QTest::newRow("local copy missing") << ""
                                        << "Local copy is missing."
                                        << "" << false << true << recreate;
    QTest::newRow("upper-case MISSING") << ""
                                        << "Local copy is MISSING."
                                        << "" << false << true << recreate;
    QTest::newRow("inside a longer word") << ""
                                          << "Packages gone (unmissingly)."
                                          << "" << false << true << recreate;
    // When the dismissed summary equals the current conflict, no suggestion is given.
    QTest::newRow("dismissed") << ""
                               << "Local copy is missing."
                               << "Local copy is missing." << false << true << QStringList();
    // With the local side present and the workspace side absent, a "missing" conflict gives the
    // republish advice instead.
    QTest::newRow("package missing") << ""
                                     << "Workspace package is missing."
                                     << "" << true << false << republish;
    // A conflict with both sides present gives the compare advice.
    QTest::newRow("both changed") << ""
                                  << "Both copies changed."
                                  << "" << true << true << compare;
}

void TestCatalogEntry::recoverySuggestions() {
    QFETCH(QString, repositoryConflict);
    QFETCH(QString, workspaceConflict);
    QFETCH(QString, dismissed);
    QFETCH(bool, hasLocal);
    QFETCH(bool, hasWorkspace);
    QFETCH(QStringList, expected);

    CatalogEntry entry;
    if (hasLocal)
        entry.localSkill = local("/a", "A", "aa");
    if (hasWorkspace)
        entry.workspaceSkill = workspace("W", "A", "aa");
    // A repository binding without a conflict does not stop the workspace check.
    entry.repositoryBinding = RepositoryInstallBinding{};
    if (!repositoryConflict.isEmpty())
        entry.repositoryBinding->conflictSummary = repositoryConflict;
    // The workspace binding exists only in rows that give it a conflict; the dismissed summary is
    // set only on that binding.
    if (!workspaceConflict.isEmpty()) {
        entry.binding = SkillBinding{};
        entry.binding->conflictSummary = workspaceConflict;
        if (!dismissed.isEmpty())
            entry.binding->dismissedConflictSummary = dismissed;
    }
    QCOMPARE(entry.recoverySuggestions(), expected);
}

QTEST_GUILESS_MAIN(TestCatalogEntry)
#include "tst_catalogentry.moc"
