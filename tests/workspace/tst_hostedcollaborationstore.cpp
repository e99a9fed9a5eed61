/*
 * Tests how the hosted collaboration store builds a hub directory manifest from the workspace
 * folders under the hub's "workspaces" folder, and how it resolves, reads and writes that
 * manifest. Each test starts from init, which sets a fixed clock and points a fresh store at a hub
 * path that does not exist yet. A test lays out workspace folders with addWorkspace and addSkill,
 * then calls refreshHubDirectory and compares the returned manifest with the file on disk. Between
 * rebuilds the clock is moved forward, so a rewrite would show as a new updatedAt. Comparing the
 * file's bytes shows that a rebuild with nothing new leaves the file untouched.
 */
#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/StorageLocations.h"
#include "library/VeskError.h"
#include "library/WorkspaceFiles.h"
#include "workspace/HostedCollaborationStore.h"
#include "workspace/WorkspaceStore.h"

#include "support/Fixtures.h"
#include "support/StoreFixture.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Fixtures::thrownMessage;
using Fixtures::utc;

// User passed to the WorkspaceStore in init; no test reads it back.
const UserInfo kAda{QStringLiteral("Ada Lovelace"), QStringLiteral("ada"),
                    QStringLiteral("ada-laptop")};

// Each call makes a new random member id, so members with equal names or dates stay distinct and
// tests can pick out the owner by id.
WorkspaceMemberProfile member(const QString& displayName, const QDateTime& joinedAt) {
    WorkspaceMemberProfile profile;
    profile.memberID = uuidToJson(QUuid::createUuid());
    profile.displayName = displayName;
    profile.joinedAt = joinedAt;
    profile.lastSeenAt = joinedAt;
    profile.profileColor = QStringLiteral("teal");
    return profile;
}

// A new random id on each call makes every manifest a distinct workspace; to get two folders with
// one id, a test must reuse the same manifest.
WorkspaceManifest workspaceManifest(const QString& name, const QDateTime& createdAt) {
    WorkspaceManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.name = name;
    manifest.createdAt = createdAt;
    manifest.schemaVersion = WorkspaceManifest::kCurrentSchemaVersion;
    return manifest;
}

// A package without metadata, dated by its document's modification time.
void addSkill(const QString& workspaceFolder, const QString& name, const QDateTime& modified) {
    // The skill folder name is the lowercased name, so "Review" lands in skills/review; only
    // SKILL.md's modification time dates the package.
    const QString folder = Fixtures::makeSkill(workspaceFolder + "/skills/" + name.toLower(), name);
    QVERIFY(Fixtures::setModificationDate(folder + "/SKILL.md", modified));
}

// Keeps the manifest's row order, so comparing the result also checks the sort.
QStringList rowNames(const HostedWorkspaceDirectoryManifest& manifest) {
    QStringList names;
    for (const HostedWorkspaceDirectoryEntry& row : manifest.workspaces)
        names.append(row.name);
    return names;
}

// Baseline plan that every test passes; planChanges alters one field of it at a time.
HostedCollaborationPlan plan() {
    HostedCollaborationPlan plan;
    plan.provider = HostedCollaborationProviderKind::firebase;
    plan.accessMode = HostedWorkspaceAccessMode::inviteOnly;
    return plan;
}

using PlanChange = std::function<void(HostedCollaborationPlan&)>;

} // namespace

// Private base StoreFixture supplies env, clock and the setUp/tearDown calls used by init and
// cleanup.
class TestHostedCollaborationStore : public QObject, private StoreFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hubFolder_data();
    void hubFolder();
    void defaultHubThatCannotBeMadeFails();

    void firstRebuildCreatesTheHubOnce();
    void fractionalDatesDoNotRewriteAnUnchangedHub();
    void planChanges_data();
    void planChanges();

    void rowOfAWorkspace();
    void owner_data();
    void owner();
    void handEditedSummaryIsTrimmedOnce();
    void rowsAreNewestFirstThenByName();
    void onlyRealWorkspaceFoldersGiveRows();
    void linkedWorkspacesFolderGivesNoRows();
    void copiedWorkspaceFolderGetsItsOwnRow();
    void entryOfAConfigWithoutHubFields();

    void unreadableManifestIsNeverReplaced();
    void legacyManifestIsRebuiltInPlace();
    void readExistingManifestCreatesNothing();

private:
    // A workspace folder of the hub, holding the manifest.
    QString addWorkspace(const QString& folderName, const WorkspaceManifest& manifest);
    // Current manifest name in the hub root; legacyManifestIsRebuiltInPlace uses an older name
    // instead.
    QString manifestFile() const { return hub + "/.vesk-hosted-directory.json"; }

    // Shared because the test keeps a handle while the store gets its own in init, and every store
    // built inside a test reuses it.
    std::shared_ptr<WorkspaceStore> workspaceStore;
    std::unique_ptr<HostedCollaborationStore> store;
    QString hub;
    // Default-constructed, so it carries no hub path and the store falls back to the hub given to
    // its constructor.
    const HostedCollaborationRuntimeState runtime;
};

void TestHostedCollaborationStore::init() {
    // Every test starts at the same whole-second clock; the hub path below is only named, not
    // created.
    setUpFixture(utc("2026-03-01T09:00:00Z"));
    hub = env->path("hub");
    workspaceStore = std::make_shared<WorkspaceStore>(env->path("ada/local-member-profile.json"),
                                                      clock, kAda, Fixtures::englishCollator());
    // An explicit hub plus a fixed English collator makes name ordering the same on any machine
    // locale.
    store = std::make_unique<HostedCollaborationStore>(workspaceStore, hub, clock,
                                                       Fixtures::englishCollator());
}

void TestHostedCollaborationStore::cleanup() {
    // Releases both stores before the fixture removes the temporary tree they point into.
    store.reset();
    workspaceStore.reset();
    tearDownFixture();
}

QString TestHostedCollaborationStore::addWorkspace(const QString& folderName,
                                                   const WorkspaceManifest& manifest) {
    // The folder name becomes the row's slug and relative path, as rowOfAWorkspace checks.
    const QString folder = hub + "/workspaces/" + folderName;
    writeWorkspaceManifest(manifest, folder);
    return folder;
}

void TestHostedCollaborationStore::hubFolder_data() {
    QTest::addColumn<std::optional<QString>>("hubRootPath");
    QTest::addColumn<bool>("hasDefaultHub");
    // %1 in a runtime path is replaced by the temporary root; the expected value is relative to
    // that root.
    QTest::addColumn<QString>("expected"); // below the temporary root
    // Whitespace around a runtime path is trimmed before use.
    QTest::newRow("runtime path, trimmed")
        << std::optional<QString>(" \t%1/chosen\n") << true << "chosen";
    // A blank runtime path counts as no path at all.
    QTest::newRow("blank path, default hub") << std::optional<QString>("  \n") << true << "hub";
    QTest::newRow("no path, default hub") << std::optional<QString>() << true << "hub";
    // With neither a usable runtime path nor a default hub, the hub falls back to a folder under
    // the data directory.
    QTest::newRow("blank path, no default hub")
        << std::optional<QString>(" ") << false << "data/Vesk/HostedCollaboration";
    QTest::newRow("no path, no default hub")
        << std::optional<QString>() << false << "data/Vesk/HostedCollaboration";
}

// The hub is found, and a rebuild writes its manifest there.
void TestHostedCollaborationStore::hubFolder() {
    QFETCH(std::optional<QString>, hubRootPath);
    QFETCH(bool, hasDefaultHub);
    QFETCH(QString, expected);
    HostedCollaborationRuntimeState chosen;
    // A row without a path leaves hubRootPath unset, which differs from setting it to a blank
    // string.
    if (hubRootPath)
        chosen.hubRootPath = hubRootPath->arg(env->root());
    HostedCollaborationStore hostedStore(workspaceStore,
                                         hasDefaultHub ? std::optional(hub) : std::nullopt, clock);
    const QString expectedHub = env->root() + '/' + expected;

    QCOMPARE(hostedStore.hubRootURL(chosen), expectedHub);
    // A rebuild must create both the manifest and the workspaces folder at the resolved hub, not
    // just resolve it.
    hostedStore.refreshHubDirectory(chosen, plan());
    QVERIFY(readHostedDirectoryManifest(expectedHub));
    QVERIFY(QFileInfo(expectedHub + "/workspaces").isDir());
}

void TestHostedCollaborationStore::defaultHubThatCannotBeMadeFails() {
    // A plain file stands where the data directory's first folder must go, so the default hub
    // cannot be created.
    Fixtures::writeFile(env->dataDirectory() + "/Vesk", "not a folder");
    HostedCollaborationStore hostedStore(workspaceStore, std::nullopt, clock);
    try {
        hostedStore.hubRootURL(runtime);
        QFAIL("found a hub inside a file");
    } catch (const FileSystemError& failure) {
        // The error names the blocking file, not the hub folder below it.
        QCOMPARE(failure.path(), env->dataDirectory() + "/Vesk");
    }
    // Reading reports no manifest instead of throwing, while a rebuild throws.
    QVERIFY(!hostedStore.readExistingManifest(runtime));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, hostedStore.refreshHubDirectory(runtime, plan()));
}

void TestHostedCollaborationStore::firstRebuildCreatesTheHubOnce() {
    // A clock between seconds: the manifest's own dates keep whole seconds too.
    clock->set(utc("2026-03-01T09:00:00Z").addMSecs(400));
    const HostedWorkspaceDirectoryManifest created = store->refreshHubDirectory(runtime, plan());
    QCOMPARE(created.schemaVersion, qint64(1));
    QVERIFY(created.provider == HostedCollaborationProviderKind::firebase);
    QVERIFY(created.accessMode == HostedWorkspaceAccessMode::inviteOnly);
    QCOMPARE(created.createdAt, utc("2026-03-01T09:00:00Z"));
    QCOMPARE(created.updatedAt, created.createdAt);
    QVERIFY(created.workspaces.isEmpty());
    // A first rebuild with no workspaces leaves exactly the manifest and an empty workspaces
    // folder.
    QCOMPARE(Fixtures::treeOf(hub), QStringList({".vesk-hosted-directory.json", "workspaces"}));
    const QByteArray written = Fixtures::readFile(manifestFile());
    // The file holds exactly the returned manifest's encoding, so what is returned is what is
    // stored.
    QCOMPARE(written, encodeJsonDocument(created.toJson()));

    // An hour later, with no workspaces and the same plan, neither loading nor rebuilding changes
    // updatedAt or the file.
    clock->advance(3600);
    QCOMPARE(store->loadOrCreateManifest(runtime, plan()), created);
    QCOMPARE(store->refreshHubDirectory(runtime, plan()), created);
    QCOMPARE(Fixtures::readFile(manifestFile()), written);
}

// A package without metadata is dated by its file, with a fraction of a second: the row keeps
// whole seconds, so the second rebuild finds nothing new.
void TestHostedCollaborationStore::fractionalDatesDoNotRewriteAnUnchangedHub() {
    const QString folder =
        addWorkspace("team-a", workspaceManifest("Team A", utc("2026-02-01T08:00:00Z")));
    addSkill(folder, "Review", utc("2026-02-20T10:30:00Z").addMSecs(750));

    const HostedWorkspaceDirectoryManifest first = store->refreshHubDirectory(runtime, plan());
    QCOMPARE(first.workspaces.size(), 1);
    // A skill dated 750 ms past a second gives a row dated at the whole second.
    QCOMPARE(first.workspaces[0].updatedAt, utc("2026-02-20T10:30:00Z"));
    // The first rebuild writes the file, so the manifest's updatedAt is the current clock.
    QCOMPARE(first.updatedAt, clock->now());
    const QByteArray written = Fixtures::readFile(manifestFile());
    // Kept so the second rebuild can be shown not to rewrite even identical bytes.
    const QDateTime modified = QFileInfo(manifestFile()).lastModified();

    clock->advance(60);
    const HostedWorkspaceDirectoryManifest second = store->refreshHubDirectory(runtime, plan());
    // Without the truncation the file date would differ from the stored row each time, and every
    // rebuild would write.
    QCOMPARE(second, first);
    QCOMPARE(Fixtures::readFile(manifestFile()), written);
    QCOMPARE(QFileInfo(manifestFile()).lastModified(), modified);
}

void TestHostedCollaborationStore::planChanges_data() {
    // "writes" says whether the change must reach the file: provider and access mode are stored,
    // while auth strategy, notes and slug are not, so changing them leaves the file as it was.
    QTest::addColumn<PlanChange>("change");
    QTest::addColumn<bool>("writes");
    QTest::newRow("access mode") << PlanChange([](HostedCollaborationPlan& changed) {
        changed.accessMode = HostedWorkspaceAccessMode::trustedConnections;
    }) << true;
    QTest::newRow("provider") << PlanChange([](HostedCollaborationPlan& changed) {
        changed.provider = HostedCollaborationProviderKind::custom;
    }) << true;
    QTest::newRow("auth strategy") << PlanChange([](HostedCollaborationPlan& changed) {
        changed.authStrategy = HostedAuthStrategy::phoneOTP;
    }) << false;
    QTest::newRow("notes and slug") << PlanChange([](HostedCollaborationPlan& changed) {
        changed.notes = "Later";
        changed.workspaceSlug = "team";
    }) << false;
}

void TestHostedCollaborationStore::planChanges() {
    QFETCH(PlanChange, change);
    QFETCH(bool, writes);
    addWorkspace("team-a", workspaceManifest("Team A", utc("2026-02-01T08:00:00Z")));
    const HostedWorkspaceDirectoryManifest before = store->refreshHubDirectory(runtime, plan());
    const QByteArray written = Fixtures::readFile(manifestFile());

    HostedCollaborationPlan changed = plan();
    change(changed);
    // The advance makes a write visible as a new updatedAt.
    clock->advance(60);
    const HostedWorkspaceDirectoryManifest after = store->refreshHubDirectory(runtime, changed);
    // Rows never change here; only the stored plan fields may.
    QCOMPARE(after.workspaces, before.workspaces);
    QVERIFY(after.provider == changed.provider);
    QVERIFY(after.accessMode == changed.accessMode);
    QCOMPARE(after.createdAt, before.createdAt);
    // When nothing stored changed, updatedAt stays that of the first rebuild.
    QCOMPARE(after.updatedAt, writes ? clock->now() : before.updatedAt);
    if (writes)
        QCOMPARE(*readHostedDirectoryManifest(hub), after);
    else
        QCOMPARE(Fixtures::readFile(manifestFile()), written);
}

// Ben is listed first but Ada joined an hour earlier, so Ada must be the owner; the two activities
// are listed newest first.
void TestHostedCollaborationStore::rowOfAWorkspace() {
    WorkspaceManifest manifest = workspaceManifest("Team A", utc("2026-02-01T08:00:00Z"));
    const WorkspaceMemberProfile ben = member("Ben", utc("2026-02-01T09:00:00Z"));
    const WorkspaceMemberProfile ada = member("Ada", utc("2026-02-01T08:00:00Z"));
    manifest.members = {ben, ada};
    manifest.activities = {
        {"2", WorkspaceActivityKind::updatedSkill, {}, {}, "Newest", utc("2026-02-25T12:00:00Z")},
        {"1", WorkspaceActivityKind::joinedWorkspace, {}, {}, "Older", utc("2026-02-10T12:00:00Z")},
    };
    const QString folder = addWorkspace("team-a", manifest);
    // Skills are made out of name order, so a sorted preview cannot come from creation order.
    for (const char* name : {"E", "C", "A", "D", "B"})
        addSkill(folder, name, utc("2026-02-20T10:00:00Z"));

    const HostedWorkspaceDirectoryManifest directory = store->refreshHubDirectory(runtime, plan());
    QCOMPARE(directory.workspaces.size(), 1);
    const HostedWorkspaceDirectoryEntry& row = directory.workspaces[0];
    QCOMPARE(row.workspaceID, manifest.id);
    QCOMPARE(row.slug, QString("team-a"));
    QCOMPARE(row.name, QString("Team A"));
    // A workspace with no summary gets this placeholder.
    QCOMPARE(row.summary, QString("No summary yet."));
    QCOMPARE(row.workspaceRelativePath, QString("team-a"));
    QCOMPARE(row.ownerMemberID, ada.memberID);
    QCOMPARE(row.ownerDisplayName, QString("Ada"));
    QCOMPARE(row.memberCount, qint64(2));
    QCOMPARE(row.skillCount, qint64(5));
    // The preview holds the first three of the five names in sorted order.
    QCOMPARE(row.skillNamesPreview, QStringList({"A", "B", "C"}));
    // The newest activity is later than every skill.
    QCOMPARE(row.updatedAt, utc("2026-02-25T12:00:00Z"));
    QCOMPARE(*readHostedDirectoryManifest(hub), directory);
}

void TestHostedCollaborationStore::owner_data() {
    // Times are on one day; for 09:00, 08:00, 08:30 the earliest is position 1, so that member
    // owns the workspace.
    QTest::addColumn<QStringList>("joinedAt"); // one member each, in the manifest's order
    QTest::addColumn<int>("owner");            // position in the manifest, -1 for none
    QTest::newRow("earliest joined") << QStringList({"09:00", "08:00", "08:30"}) << 1;
    // Equal join times pick the member listed first.
    QTest::newRow("tie goes to the first listed") << QStringList({"08:00", "08:00"}) << 0;
    // With no members the row gets placeholder owner fields.
    QTest::newRow("no members") << QStringList() << -1;
}

void TestHostedCollaborationStore::owner() {
    QFETCH(QStringList, joinedAt);
    QFETCH(int, owner);
    WorkspaceManifest manifest = workspaceManifest("Team", utc("2026-02-01T07:00:00Z"));
    for (const QString& time : joinedAt) {
        // Names are "Member 0", "Member 1" and so on, so each member's display name is distinct.
        manifest.members.append(member("Member " + QString::number(manifest.members.size()),
                                       utc(qPrintable("2026-02-01T" + time + ":00Z"))));
    }
    addWorkspace("team", manifest);

    const HostedWorkspaceDirectoryEntry row =
        store->refreshHubDirectory(runtime, plan()).workspaces.value(0);
    QCOMPARE(row.memberCount, qint64(joinedAt.size()));
    QCOMPARE(row.ownerMemberID,
             owner < 0 ? QString("unknown-owner") : manifest.members[owner].memberID);
    QCOMPARE(row.ownerDisplayName,
             owner < 0 ? QString("Unknown Owner") : manifest.members[owner].displayName);
}

void TestHostedCollaborationStore::handEditedSummaryIsTrimmedOnce() {
    // Both workspaces share a date, so rows sort by name: Team A first, then Team B.
    addWorkspace("team-a", workspaceManifest("Team A", utc("2026-02-01T08:00:00Z")));
    addWorkspace("team-b", workspaceManifest("Team B", utc("2026-02-01T08:00:00Z")));
    HostedWorkspaceDirectoryManifest edited = store->refreshHubDirectory(runtime, plan());
    // Summaries edited straight into the stored file, with surrounding whitespace.
    edited.workspaces[0].summary = " \tPrompts of the team\n ";
    // A summary that is only whitespace trims to empty and becomes the placeholder.
    edited.workspaces[1].summary = " \n";
    writeHostedDirectoryManifest(edited, hub);

    clock->advance(60);
    const HostedWorkspaceDirectoryManifest trimmed = store->refreshHubDirectory(runtime, plan());
    QCOMPARE(trimmed.workspaces[0].summary, QString("Prompts of the team"));
    QCOMPARE(trimmed.workspaces[1].summary, QString("No summary yet."));
    // Trimming changes a row, so this rebuild writes and takes the new time.
    QCOMPARE(trimmed.updatedAt, clock->now());
    QCOMPARE(*readHostedDirectoryManifest(hub), trimmed);

    const QByteArray written = Fixtures::readFile(manifestFile());
    clock->advance(60);
    // Once trimmed, a later rebuild finds nothing to change and leaves the bytes.
    QCOMPARE(store->refreshHubDirectory(runtime, plan()), trimmed);
    QCOMPARE(Fixtures::readFile(manifestFile()), written);
}

// Equal dates order by name as the user's locale does, ignoring case, not by code unit.
void TestHostedCollaborationStore::rowsAreNewestFirstThenByName() {
    const QDateTime created = utc("2026-02-01T08:00:00Z");
    addWorkspace("beta", workspaceManifest("beta", created));
    addWorkspace("gamma", workspaceManifest("Gamma", created));
    addWorkspace("delta", workspaceManifest("delta", created.addDays(1)));
    addWorkspace("alpha", workspaceManifest("Alpha", created));
    addWorkspace("older", workspaceManifest("Aardvark", created.addDays(-1)));
    // delta is a day newer and comes first; Aardvark is a day older and comes last despite its
    // name. The rest tie on date and sort ignoring case: Alpha, beta, Gamma, whereas code-unit
    // order would give Alpha, Gamma, beta.
    QCOMPARE(rowNames(store->refreshHubDirectory(runtime, plan())),
             QStringList({"delta", "Alpha", "beta", "Gamma", "Aardvark"}));
}

void TestHostedCollaborationStore::onlyRealWorkspaceFoldersGiveRows() {
    const WorkspaceManifest real = workspaceManifest("Real", utc("2026-02-01T08:00:00Z"));
    addWorkspace("real", real);
    // A folder starting with a dot gives no row even with a valid manifest.
    addWorkspace(".hidden", workspaceManifest("Hidden", utc("2026-02-01T08:00:00Z")));
    Fixtures::writeFile(hub + "/workspaces/notes.txt", "not a workspace");
    QVERIFY(QDir().mkpath(hub + "/workspaces/empty"));
    // An id that is a number, not a string, makes this manifest unreadable.
    Fixtures::writeFile(hub + "/workspaces/broken/.vesk-workspace.json", "{\"id\": 1}");
    // Others may write to the hub: a link there must not lead the rebuild elsewhere.
    const QString outside = env->path("private/secret");
    writeWorkspaceManifest(workspaceManifest("Secret", utc("2026-02-01T08:00:00Z")), outside);
    // A valid workspace reached only through a link must give no row.
    Fixtures::makeLink(outside, hub + "/workspaces/linked");

    const HostedWorkspaceDirectoryManifest directory = store->refreshHubDirectory(runtime, plan());
    QCOMPARE(rowNames(directory), QStringList{"Real"});

    // A workspace whose manifest becomes unreadable loses its row.
    Fixtures::writeFile(hub + "/workspaces/real/.vesk-workspace.json", "[]");
    clock->advance(60);
    QVERIFY(store->refreshHubDirectory(runtime, plan()).workspaces.isEmpty());
    // The emptied row list is written to the stored file as well.
    QVERIFY(readHostedDirectoryManifest(hub)->workspaces.isEmpty());
}

void TestHostedCollaborationStore::linkedWorkspacesFolderGivesNoRows() {
    const QString outside = env->path("private");
    writeWorkspaceManifest(workspaceManifest("Secret", utc("2026-02-01T08:00:00Z")),
                           outside + "/secret");
    // Here the whole workspaces folder is a link to a folder outside the hub.
    Fixtures::makeLink(outside, hub + "/workspaces");
    QVERIFY(store->refreshHubDirectory(runtime, plan()).workspaces.isEmpty());
    // The rebuild leaves the link in place and does not replace it with a real folder.
    QVERIFY(isSymbolicLink(hub + "/workspaces"));
}

// A copied workspace folder holds the same id; each folder still gets its row.
void TestHostedCollaborationStore::copiedWorkspaceFolderGetsItsOwnRow() {
    const WorkspaceManifest manifest = workspaceManifest("Team", utc("2026-02-01T08:00:00Z"));
    addWorkspace("team", manifest);
    addWorkspace("team-copy", manifest);
    // Two folders, one id: each still becomes its own row.
    HostedWorkspaceDirectoryManifest directory = store->refreshHubDirectory(runtime, plan());
    QCOMPARE(directory.workspaces.size(), 2);
    // Distinct summaries show which stored row the rebuild takes over.
    directory.workspaces[0].summary = "Kept";
    directory.workspaces[1].summary = "Other";
    writeHostedDirectoryManifest(directory, hub);

    const HostedWorkspaceDirectoryManifest rebuilt = store->refreshHubDirectory(runtime, plan());
    QStringList slugs;
    for (const HostedWorkspaceDirectoryEntry& row : rebuilt.workspaces) {
        QCOMPARE(row.workspaceID, manifest.id);
        // Both rows carry the first stored row's summary, "Kept"; the stored "Other" is not kept.
        QCOMPARE(row.summary, QString("Kept"));
        slugs.append(row.slug);
    }
    // Rows tie on name and date, so only the set of slugs is compared.
    slugs.sort();
    QCOMPARE(slugs, QStringList({"team", "team-copy"}));
}

void TestHostedCollaborationStore::entryOfAConfigWithoutHubFields() {
    WorkspaceConfig workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = "Design Team";
    // The workspace folder lies outside the hub; only its last path component is used.
    workspace.path = env->path("elsewhere/workspaces/design");
    // 900 ms past the second, dropped in the row's updatedAt.
    workspace.createdAt = utc("2026-02-01T08:00:00Z").addMSecs(900);
    HostedWorkspaceDirectoryEntry previous;
    previous.summary = "Design prompts";

    // Builds one row from a config and the earlier row for it, without a rebuild.
    const HostedWorkspaceDirectoryEntry row = store->directoryEntry(workspace, previous);
    // The slug is the name lowercased with a hyphen for the space.
    QCOMPARE(row.slug, QString("design-team"));
    QCOMPARE(row.workspaceRelativePath, QString("design"));
    // The summary comes from the earlier row.
    QCOMPARE(row.summary, QString("Design prompts"));
    QCOMPARE(row.ownerMemberID, QString("unknown-owner"));
    QCOMPARE(row.memberCount, qint64(0));
    QCOMPARE(row.skillCount, qint64(0));
    // With no activities or skills, updatedAt falls back to the creation time, in whole seconds.
    QCOMPARE(row.updatedAt, utc("2026-02-01T08:00:00Z"));
}

void TestHostedCollaborationStore::unreadableManifestIsNeverReplaced() {
    addWorkspace("team-a", workspaceManifest("Team A", utc("2026-02-01T08:00:00Z")));
    // Valid JSON with no provider field, so the manifest cannot be read.
    const QByteArray broken = "{\"schemaVersion\": 1}";
    Fixtures::writeFile(manifestFile(), broken);

    const QString expected =
        "Vesk could not read the file \".vesk-hosted-directory.json\" of the hosted hub in \"" +
        hub + R"(": The member "HostedWorkspaceDirectoryManifest.provider" must be a string.)";
    // The message names the file, the hub path and the member that failed.
    QCOMPARE(thrownMessage([&] { store->refreshHubDirectory(runtime, plan()); }), expected);
    QCOMPARE(thrownMessage([&] { store->loadOrCreateManifest(runtime, plan()); }), expected);
    // Reading reports no manifest instead of throwing.
    QVERIFY(!store->readExistingManifest(runtime));
    // The unreadable file is left byte for byte as it was.
    QCOMPARE(Fixtures::readFile(manifestFile()), broken);
}

void TestHostedCollaborationStore::legacyManifestIsRebuiltInPlace() {
    // Only a manifest under the older file name exists in the hub.
    const QString legacy = hub + "/.trellik-hosted-directory.json";
    HostedWorkspaceDirectoryManifest stored;
    stored.createdAt = utc("2025-11-20T09:00:00Z");
    stored.updatedAt = stored.createdAt;
    Fixtures::writeFile(legacy, encodeJsonDocument(stored.toJson()));
    addWorkspace("team-a", workspaceManifest("Team A", utc("2026-02-01T08:00:00Z")));

    const HostedWorkspaceDirectoryManifest rebuilt = store->refreshHubDirectory(runtime, plan());
    // The rebuild keeps the older manifest's createdAt instead of starting a new one.
    QCOMPARE(rebuilt.createdAt, stored.createdAt);
    QCOMPARE(rowNames(rebuilt), QStringList{"Team A"});
    // No file under the current name appears; the older file is the only one.
    QCOMPARE(QDir(hub).entryList(QDir::Files | QDir::Hidden),
             QStringList{".trellik-hosted-directory.json"});
    // The rebuilt manifest is written back into the older file.
    QCOMPARE(Fixtures::readFile(legacy), encodeJsonDocument(rebuilt.toJson()));
}

void TestHostedCollaborationStore::readExistingManifestCreatesNothing() {
    // Reading from a hub that does not exist creates nothing, not even its folder.
    QVERIFY(!store->readExistingManifest(runtime));
    QVERIFY(!QFileInfo::exists(hub));

    // The default hub's empty folder is made, and nothing inside it.
    const HostedCollaborationStore defaultStore(workspaceStore, std::nullopt, clock);
    // Resolving the default hub creates its folder, even when only reading.
    QVERIFY(!defaultStore.readExistingManifest(runtime));
    const QString defaultHub = env->dataDirectory() + "/Vesk/HostedCollaboration";
    QVERIFY(QFileInfo(defaultHub).isDir());
    QVERIFY(Fixtures::treeOf(defaultHub).isEmpty());

    // A stored manifest is returned as stored, not rebuilt.
    HostedWorkspaceDirectoryManifest stored;
    stored.createdAt = utc("2026-01-05T08:00:00Z");
    stored.updatedAt = stored.createdAt;
    HostedWorkspaceDirectoryEntry gone;
    gone.workspaceID = QUuid::createUuid();
    gone.name = "Gone";
    gone.updatedAt = stored.createdAt;
    stored.workspaces.append(gone);
    writeHostedDirectoryManifest(stored, hub);
    const QStringList before = Fixtures::treeOf(hub);
    // Returned as stored, and the hub's tree stays the same.
    QCOMPARE(store->readExistingManifest(runtime), std::optional(stored));
    QCOMPARE(Fixtures::treeOf(hub), before);
}

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestHostedCollaborationStore)
#include "tst_hostedcollaborationstore.moc"
