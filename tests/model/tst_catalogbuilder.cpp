/*
 * Checks buildCatalog, which merges local skill folders, workspace skills, git repository skills
 * and the bindings between them into one name-sorted list of CatalogEntry rows, each with a
 * derived CatalogStatus. Each test fills a CatalogInputs by hand with the CatalogFixtures helpers,
 * runs buildCatalog with the English collator and inspects the rows. The checks cover which
 * sources end up merged into a row, the id the row takes, its status, and the order and count of
 * rows. The data-driven status tests walk the install-binding and workspace-binding decisions case
 * by case. The last test pins entryPreferenceScore to fixed totals.
 */
#include "model/CatalogBuilder.h"

#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace CatalogFixtures;

namespace {

// Fixed root ids let each local skill name its root, so buildCatalog can look up the root's
// display name for localRootName and tell managed copies from tool copies.
const QUuid codexRoot = QUuid::fromString(u"11111111-1111-1111-1111-111111111111");
const QUuid claudeRoot = QUuid::fromString(u"22222222-2222-2222-2222-222222222222");
const QUuid managedRoot = QUuid::fromString(u"33333333-3333-3333-3333-333333333333");

// Two tool roots and one managed root; tests that check localRootName or which duplicate copy
// survives put these into inputs.roots.
QList<SkillRoot> roots() {
    SkillRoot codex;
    codex.id = codexRoot;
    codex.name = "Codex";
    codex.kind = SkillRootKind::codexSkills;
    SkillRoot claude;
    claude.id = claudeRoot;
    claude.name = "Claude";
    claude.kind = SkillRootKind::claudeSkills;
    SkillRoot managed;
    managed.id = managedRoot;
    managed.name = "Vesk Library";
    managed.kind = SkillRootKind::veskManaged;
    return {codex, claude, managed};
}

// Maps an empty data cell to no value, so "" in a hash column means no hash was ever recorded
// rather than an empty hash.
std::optional<QString> optionalText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

class TestCatalogBuilder : public QObject {
    Q_OBJECT

private slots:
    void installedStatus_data();
    void installedStatus();
    void workspaceStatus_data();
    void workspaceStatus();
    void repositoryOnlyStatus_data();
    void repositoryOnlyStatus();
    void collaborationSurfaceOffIgnoresWorkspace();
    void installBindingMatchesThroughLinks();
    void repositorySkillKeepsItsIdWhenInstalled();
    void managedCopyBeatsToolCopy();
    void identicalToolCopiesCollapseByDateThenPath();
    void modifiedCopyIsNeverMerged();
    void localCopyAbsorbsIdenticalRepositorySkill();
    void rowsSharingAnIdKeepTheFirst();
    void sortIsStableByDisplayName();
    void emptyInputsGiveEmptyCatalog();
    void preferenceScore();
};

// Columns are: a conflict recorded on the install binding, whether the repository skill is in the
// inputs at all, its pending-update flag, then the local, repository and last-applied hashes. The
// hash cases are worked from local a against source b. If applied is b, only the local side moved,
// giving modifiedLocally. If applied is a, only the source moved, giving updateAvailable. If
// applied is c or absent, both sides changed or the base is unknown, giving conflict.
void TestCatalogBuilder::installedStatus_data() {
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("localHash");
    QTest::addColumn<QString>("sourceHash");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<CatalogStatus>("expected");
    using S = CatalogStatus;
    // A recorded conflict gives conflict even though all three hashes agree.
    QTest::newRow("1 conflict recorded") << true << true << false << "a"
                                         << "a"
                                         << "a" << S::conflict;
    // With the repository skill absent there is nothing to compare against, so differing hashes
    // still read as installed.
    QTest::newRow("2 source not indexed") << false << false << false << "a"
                                          << "b"
                                          << "" << S::installed;
    // The pending flag alone gives updateAvailable while the hashes still agree.
    QTest::newRow("3 pending update") << false << true << true << "a"
                                      << "a"
                                      << "a" << S::updateAvailable;
    QTest::newRow("4 same content") << false << true << false << "a"
                                    << "a"
                                    << "" << S::installed;
    QTest::newRow("5 nothing applied") << false << true << false << "a"
                                       << "b"
                                       << "" << S::conflict;
    QTest::newRow("6 edited locally") << false << true << false << "a"
                                      << "b"
                                      << "b" << S::modifiedLocally;
    QTest::newRow("7 new commit") << false << true << false << "a"
                                  << "b"
                                  << "a" << S::updateAvailable;
    QTest::newRow("8 both changed") << false << true << false << "a"
                                    << "b"
                                    << "c" << S::conflict;
}

// One managed local copy is both installed from a repository skill and bound to workspace skill
// W-1 with a matching hash. The repository side alone must set the status, while every source
// still lands in the single row.
void TestCatalogBuilder::installedStatus() {
    QFETCH(bool, conflict);
    QFETCH(bool, indexed);
    QFETCH(bool, pending);
    QFETCH(QString, localHash);
    QFETCH(QString, sourceHash);
    QFETCH(QString, applied);
    QFETCH(CatalogStatus, expected);

    CatalogInputs inputs;
    inputs.surfacePolicy.showsCollaborationSurface = true;
    inputs.roots = roots();
    inputs.localSkills = {local("/managed/lint", "Lint", localHash, managedRoot)};
    GitRepositorySkill source = repository("lint", "Lint", sourceHash);
    source.hasPendingSourceUpdate = pending;
    // Leaving the repository skill out while its install binding stays is what the indexed column
    // controls.
    if (indexed)
        inputs.gitRepositorySkills = {source};
    RepositoryInstallBinding install;
    install.repositorySkillID = source.id;
    install.localPath = "/managed/lint";
    install.lastAppliedSourceHash = optionalText(applied);
    if (conflict)
        install.conflictSummary = "Both sides changed.";
    inputs.repositoryBindings = {install};
    // With an install binding the workspace side is carried along but never decides.
    SkillBinding binding;
    binding.workspaceSkillID = "W-1";
    binding.localPath = "/managed/lint";
    binding.lastSyncedHash = localHash;
    inputs.bindings = {binding};
    inputs.workspaceSkills = {workspace("W-1", "Lint", localHash)};

    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(catalog.size(), 1);
    const CatalogEntry& row = catalog.first();
    QCOMPARE(toString(row.status), toString(expected));
    // When both bindings hold, the row takes the workspace id rather than the repository id or the
    // local path.
    QCOMPARE(row.id, QString("W-1"));
    QCOMPARE(row.repositoryBinding, std::optional(install));
    QCOMPARE(row.repositorySkill.has_value(), indexed);
    QCOMPARE(row.binding, std::optional(binding));
    QVERIFY(row.workspaceSkill);
    // Resolved by looking up managedRoot's id among the roots from roots().
    QCOMPARE(row.localRootName, std::optional<QString>("Vesk Library"));
}

// Columns are: a binding from the local copy to W-1, whether W-1 is in the inputs, a recorded
// conflict, and the binding's installedFromWorkspace flag, then the local, shared and last-synced
// hashes. The hash cases mirror installedStatus. If last synced equals the shared hash, only the
// local side changed. If it equals the local hash, only the shared side changed.
void TestCatalogBuilder::workspaceStatus_data() {
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("installedFromWorkspace");
    QTest::addColumn<QString>("localHash");
    QTest::addColumn<QString>("sharedHash");
    QTest::addColumn<QString>("lastSynced");
    QTest::addColumn<CatalogStatus>("expected");
    using S = CatalogStatus;
    QTest::newRow("1 no binding") << false << true << false << false << "a"
                                  << "a"
                                  << "a" << S::localOnly;
    // A binding whose workspace skill is absent counts as no binding at all.
    QTest::newRow("2 shared skill gone") << true << false << false << false << "a"
                                         << "a"
                                         << "a" << S::localOnly;
    QTest::newRow("3 conflict recorded") << true << true << true << false << "a"
                                         << "a"
                                         << "a" << S::conflict;
    // With equal hashes, the installedFromWorkspace flag alone chooses installed over synced.
    QTest::newRow("4 same content, installed") << true << true << false << true << "a"
                                               << "a"
                                               << "" << S::installed;
    QTest::newRow("4 same content, published") << true << true << false << false << "a"
                                               << "a"
                                               << "" << S::synced;
    QTest::newRow("5 never synced") << true << true << false << false << "a"
                                    << "b"
                                    << "" << S::conflict;
    QTest::newRow("6 edited locally") << true << true << false << false << "a"
                                      << "b"
                                      << "b" << S::modifiedLocally;
    QTest::newRow("7 new revision") << true << true << false << false << "a"
                                    << "b"
                                    << "a" << S::updateAvailable;
    QTest::newRow("8 both changed") << true << true << false << false << "a"
                                    << "b"
                                    << "c" << S::conflict;
}

// Uses a single local copy under a tool root and gives no roots, so the root name is left
// unchecked here.
void TestCatalogBuilder::workspaceStatus() {
    QFETCH(bool, bound);
    QFETCH(bool, shared);
    QFETCH(bool, conflict);
    QFETCH(bool, installedFromWorkspace);
    QFETCH(QString, localHash);
    QFETCH(QString, sharedHash);
    QFETCH(QString, lastSynced);
    QFETCH(CatalogStatus, expected);

    CatalogInputs inputs;
    inputs.surfacePolicy.showsCollaborationSurface = true;
    inputs.localSkills = {local("/codex/notes", "Notes", localHash, codexRoot)};
    SkillBinding binding;
    binding.workspaceSkillID = "W-1";
    binding.localPath = "/codex/notes";
    binding.installedFromWorkspace = installedFromWorkspace;
    binding.lastSyncedHash = optionalText(lastSynced);
    if (conflict)
        binding.conflictSummary = "Both copies changed.";
    if (bound)
        inputs.bindings = {binding};
    // The shared package has its own slug, so it never merges with the local row.
    if (shared)
        inputs.workspaceSkills = {workspace("W-1", "Shared Notes", sharedHash)};

    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    const CatalogEntry& row = catalog.first();
    QCOMPARE(toString(row.status), toString(expected));
    QVERIFY(row.localSkill);
    // The row takes the workspace id only when the binding and its workspace skill are both
    // present; otherwise it keeps the local path as id.
    QCOMPARE(row.id, QString(bound && shared ? "W-1" : "/codex/notes"));
    // A shared skill that no local row claims gets a row of its own.
    QCOMPARE(catalog.size(), bound || !shared ? 1 : 2);
}

// No local copy exists in any case, so the repository side alone decides. A binding conflict gives
// conflict even with the pending flag set. Otherwise the pending flag gives updateAvailable, and
// with neither the row is remoteOnly.
void TestCatalogBuilder::repositoryOnlyStatus_data() {
    QTest::addColumn<bool>("bindingConflict");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<CatalogStatus>("expected");
    QTest::newRow("install conflict") << true << true << CatalogStatus::conflict;
    QTest::newRow("pending update") << false << true << CatalogStatus::updateAvailable;
    QTest::newRow("not installed") << false << false << CatalogStatus::remoteOnly;
}

void TestCatalogBuilder::repositoryOnlyStatus() {
    QFETCH(bool, bindingConflict);
    QFETCH(bool, pending);
    QFETCH(CatalogStatus, expected);

    CatalogInputs inputs;
    GitRepositorySkill source = repository("lint", "Lint", "b");
    source.hasPendingSourceUpdate = pending;
    inputs.gitRepositorySkills = {source};
    if (bindingConflict) {
        // The managed copy is gone, so no local row claims the repository skill.
        RepositoryInstallBinding install;
        install.repositorySkillID = source.id;
        install.localPath = "/managed/lint";
        install.conflictSummary = "The installed editable copy is missing.";
        inputs.repositoryBindings = {install};
    }
    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(catalog.size(), 1);
    QCOMPARE(toString(catalog.first().status), toString(expected));
    // A repository-only row is keyed by the repository skill's id.
    QCOMPARE(catalog.first().id, source.id);
    // The install binding is carried on the row only when one was given.
    QCOMPARE(catalog.first().repositoryBinding.has_value(), bindingConflict);
}

// showsCollaborationSurface stays at its default here. That default drops bindings and workspace
// skills alike. The bound copy reads localOnly, keeps its path as id and carries neither binding
// nor workspace skill, and W-2 gets no row of its own.
void TestCatalogBuilder::collaborationSurfaceOffIgnoresWorkspace() {
    CatalogInputs inputs;
    inputs.localSkills = {local("/codex/notes", "Notes", "a", codexRoot)};
    SkillBinding binding;
    binding.workspaceSkillID = "W-1";
    binding.localPath = "/codex/notes";
    binding.lastSyncedHash = "a";
    inputs.bindings = {binding};
    inputs.workspaceSkills = {workspace("W-1", "Notes", "a"), workspace("W-2", "Other", "c")};

    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(catalog.size(), 1);
    QCOMPARE(toString(catalog.first().status), toString(CatalogStatus::localOnly));
    QCOMPARE(catalog.first().id, QString("/codex/notes"));
    QVERIFY(!catalog.first().binding);
    QVERIFY(!catalog.first().workspaceSkill);
}

// Puts a real skill folder in the managed library of a temporary home and a link to it under a
// tool root. The local skill is seen through the link path, while the install binding names the
// real folder.
void TestCatalogBuilder::installBindingMatchesThroughLinks() {
    TestEnvironment environment;
    const QString copy = Fixtures::makeSkill(environment.path("home/.vesk/skills/lint"), "Lint");
    const QString link = environment.home() + "/.claude/skills/lint";
    Fixtures::makeLink(copy, link);

    CatalogInputs inputs;
    inputs.localSkills = {local(link, "Lint", "a", claudeRoot)};
    GitRepositorySkill source = repository("lint", "Lint", "a");
    inputs.gitRepositorySkills = {source};
    RepositoryInstallBinding install;
    install.repositorySkillID = source.id;
    // The stored path may carry "." and ".." components; both sides are normalized.
    install.localPath = environment.home() + "/.vesk/./skills/../skills/lint";
    inputs.repositoryBindings = {install};

    // The row counts as installed only if the link path and the dotted binding path resolve to the
    // same folder.
    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(catalog.size(), 1);
    QCOMPARE(catalog.first().id, source.id);
    QCOMPARE(toString(catalog.first().status), toString(CatalogStatus::installed));
    QCOMPARE(catalog.first().repositoryBinding, std::optional(install));
}

// Takes the id of the repository-only row, then installs that skill as a managed local copy and
// rebuilds. The merged row must keep the same id, so anything keyed on the row id carries across
// the install.
void TestCatalogBuilder::repositorySkillKeepsItsIdWhenInstalled() {
    CatalogInputs inputs;
    const GitRepositorySkill source = repository("lint", "Lint", "a");
    inputs.gitRepositorySkills = {source};
    const QString before = buildCatalog(inputs, englishCollator()).first().id;

    RepositoryInstallBinding install;
    install.repositorySkillID = source.id;
    install.localPath = "/managed/lint";
    inputs.repositoryBindings = {install};
    inputs.localSkills = {local("/managed/lint", "Lint", "a", managedRoot)};
    const QList<CatalogEntry> after = buildCatalog(inputs, englishCollator());
    QCOMPARE(after.size(), 1);
    QVERIFY(after.first().localSkill);
    QCOMPARE(after.first().id, before);
}

// Two copies with the same hash and slugs differing only in case collapse to one row. The managed
// copy wins even though the tool copy is newer, day 9 against day 2. The unrelated alpha and beta
// rows around them show the survivor is placed by name, not by its input position.
void TestCatalogBuilder::managedCopyBeatsToolCopy() {
    CatalogInputs inputs;
    inputs.roots = roots();
    LocalSkill toolCopy = local("/codex/review", "Review", "h", codexRoot);
    toolCopy.lastModifiedAt = at(9);
    LocalSkill managedCopy =
        local("/managed/review", "Review", "h", managedRoot, SkillRootKind::veskManaged);
    managedCopy.slug = "REVIEW"; // slugs match ignoring case
    managedCopy.lastModifiedAt = at(2);
    inputs.localSkills = {local("/codex/alpha", "Alpha", "x", codexRoot), toolCopy,
                          local("/codex/beta", "Beta", "y", codexRoot), managedCopy};

    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(ids(catalog), QStringList({"/codex/alpha", "/codex/beta", "/managed/review"}));
    QCOMPARE(catalog.last().localRootName, std::optional<QString>("Vesk Library"));
}

// Two tool copies with equal hash and slug collapse to one row, and the later date wins first. Day
// 4 puts the second copy ahead of the first at day 3.
void TestCatalogBuilder::identicalToolCopiesCollapseByDateThenPath() {
    CatalogInputs inputs;
    inputs.roots = roots();
    LocalSkill first = local("/codex/review", "Review", "h", codexRoot);
    LocalSkill second = local("/claude/review", "Review", "h", claudeRoot);
    first.lastModifiedAt = at(3);
    second.lastModifiedAt = at(4);
    inputs.localSkills = {first, second};
    QCOMPARE(ids(buildCatalog(inputs, englishCollator())), QStringList({"/claude/review"}));

    // Equal dates: the folder path that sorts first wins.
    inputs.localSkills[1].lastModifiedAt = at(3);
    QCOMPARE(ids(buildCatalog(inputs, englishCollator())), QStringList({"/claude/review"}));
    // A dated copy beats one without a date.
    inputs.localSkills[1].lastModifiedAt.reset();
    inputs.localSkills[0].lastModifiedAt = at(1);
    QCOMPARE(ids(buildCatalog(inputs, englishCollator())), QStringList({"/codex/review"}));
}

// The managed copy was installed from the repository and then edited: its hash is edited, while
// applied and source are both upstream. So its row is modifiedLocally. The tool copy has the same
// edited hash yet stays a separate row, so a managed copy that differs from its source does not
// absorb tool copies.
void TestCatalogBuilder::modifiedCopyIsNeverMerged() {
    CatalogInputs inputs;
    inputs.roots = roots();
    const GitRepositorySkill source = repository("review", "Review", "upstream");
    inputs.gitRepositorySkills = {source};
    RepositoryInstallBinding install;
    install.repositorySkillID = source.id;
    install.localPath = "/managed/review";
    install.lastAppliedSourceHash = "upstream";
    inputs.repositoryBindings = {install};
    inputs.localSkills = {
        local("/managed/review", "Review", "edited", managedRoot, SkillRootKind::veskManaged),
        local("/codex/review", "Review", "edited", codexRoot)};

    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(ids(catalog), QStringList({source.id, "/codex/review"}));
    QCOMPARE(toString(catalog.first().status), toString(CatalogStatus::modifiedLocally));
}

// With no install binding, a repository skill with the local copy's hash and a name differing only
// in case folds into the local row. That row keeps the local path as id and does not attach the
// repository skill.
void TestCatalogBuilder::localCopyAbsorbsIdenticalRepositorySkill() {
    CatalogInputs inputs;
    inputs.roots = roots();
    inputs.gitRepositorySkills = {repository("review", "REVIEW", "h")};
    inputs.localSkills = {local("/codex/review", "Review", "h", codexRoot)};
    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(ids(catalog), QStringList({"/codex/review"}));
    QVERIFY(!catalog.first().repositorySkill);
}

// Both local copies would become rows with the repository skill's id. The first one built keeps
// the id, which is the first copy in localSkills (/managed/lint-2). The other is dropped with a
// warning that ends with the dropped path.
void TestCatalogBuilder::rowsSharingAnIdKeepTheFirst() {
    // Two install bindings left for one repository skill tie two different copies to it.
    CatalogInputs inputs;
    inputs.roots = roots();
    const GitRepositorySkill source = repository("lint", "Lint", "upstream");
    inputs.gitRepositorySkills = {source};
    RepositoryInstallBinding first;
    first.repositorySkillID = source.id;
    first.localPath = "/managed/lint";
    RepositoryInstallBinding second = first;
    second.localPath = "/managed/lint-2";
    inputs.repositoryBindings = {first, second};
    inputs.localSkills = {local("/managed/lint-2", "Lint", "two", managedRoot),
                          local("/managed/lint", "Lint", "one", managedRoot)};

    // ignoreMessage also fails the test when the warning never arrives, so the dropped row must be
    // reported.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("already taken: github:.*/managed/lint$"));
    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(catalog.size(), 1);
    QCOMPARE(catalog.first().id, source.id);
    QCOMPARE(catalog.first().localSkill->id, QString("/managed/lint-2"));

    // Two shared packages with one id (a package folder copied in the workspace).
    CatalogInputs shared;
    shared.surfacePolicy.showsCollaborationSurface = true;
    shared.workspaceSkills = {workspace("W-1", "Notes", "a"), workspace("W-1", "Notes copy", "b")};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already taken: W-1 "));
    // The first W-1 in the inputs keeps the id; the copy after it is dropped with a warning.
    QCOMPARE(names(buildCatalog(shared, englishCollator())), QStringList({"Notes"}));
}

// Rows from all three sources are sorted by the collator. Beta, beta and BETA come out as the
// local row, then the workspace-only row, then the repository-only row, as the last three checks
// confirm. Éclair lands between echo and Zeta because the collator orders letters, whereas by code
// point É would sort after Z.
void TestCatalogBuilder::sortIsStableByDisplayName() {
    CatalogInputs inputs;
    inputs.surfacePolicy.showsCollaborationSurface = true;
    inputs.gitRepositorySkills = {repository("beta", "BETA", "r"), repository("a", "alpha", "s")};
    inputs.workspaceSkills = {workspace("W-1", "beta", "w"), workspace("W-2", "Zeta", "z")};
    inputs.localSkills = {local("/codex/beta", "Beta", "l", codexRoot),
                          local("/codex/eclair", "Éclair", "e", codexRoot),
                          local("/codex/echo", "echo", "f", codexRoot)};
    const QList<CatalogEntry> catalog = buildCatalog(inputs, englishCollator());
    QCOMPARE(names(catalog),
             QStringList({"alpha", "Beta", "beta", "BETA", "echo", "Éclair", "Zeta"}));
    QVERIFY(catalog[1].localSkill);
    QVERIFY(catalog[2].isWorkspaceOnly());
    QVERIFY(catalog[3].isRepositoryOnly());
}

void TestCatalogBuilder::emptyInputsGiveEmptyCatalog() {
    QVERIFY(buildCatalog(CatalogInputs(), englishCollator()).isEmpty());
}

// Pins entryPreferenceScore to fixed totals. An entry holding every source scores 141, a
// remote-only repository row 4, the same row at updateAvailable 6, and a default entry 2. Status
// alone moves the score, and an empty entry does not score zero. Changing any weight changes these
// numbers.
void TestCatalogBuilder::preferenceScore() {
    CatalogEntry full;
    full.localSkill = local("/managed/a", "A", "a", managedRoot, SkillRootKind::veskManaged);
    full.binding = SkillBinding{};
    full.repositoryBinding = RepositoryInstallBinding{};
    full.workspaceSkill = workspace("W", "A", "a");
    full.repositorySkill = repository("a", "A", "a");
    full.localRootName = "Vesk Library";
    full.status = CatalogStatus::installed;
    QCOMPARE(entryPreferenceScore(full), 141);

    CatalogEntry remote;
    remote.repositorySkill = repository("a", "A", "a");
    remote.status = CatalogStatus::remoteOnly;
    QCOMPARE(entryPreferenceScore(remote), 4);
    remote.status = CatalogStatus::updateAvailable;
    QCOMPARE(entryPreferenceScore(remote), 6);
    QCOMPARE(entryPreferenceScore(CatalogEntry{}), 2);
}

QTEST_GUILESS_MAIN(TestCatalogBuilder)
#include "tst_catalogbuilder.moc"
