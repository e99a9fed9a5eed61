/*
 * Tests WorkspaceStore against real folders in a temporary environment. Two stores with separate
 * member-profile files act as two members of one shared workspace folder, and both run on a
 * fixture clock. init connects both stores before every test, so each test starts with a manifest
 * holding two members and two join activities, newest first. The tests publish local skills into
 * package folders under skills/, read them back through either store, install or apply them into
 * skill roots, and check the resulting trees, hidden files, metadata, manifest activities and
 * exact error texts. Most failure cases snapshot the tree or the file bytes before the call and
 * compare them afterwards, to show that nothing was written.
 */
#include "library/FileHelpers.h"
#include "library/Frontmatter.h"
#include "library/JsonSupport.h"
#include "library/SkillScanner.h"
#include "library/StorageLocations.h"
#include "library/WorkspaceFiles.h"
#include "workspace/WorkspaceStore.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/StoreFixture.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <limits>
#include <memory>

namespace {

using Fixtures::makeRoot;
using Fixtures::thrownMessage;
using Fixtures::treeOf;

// Two fixture users. The full name appears in activity messages and becomes the display name, and
// the host name becomes the profile's contact hint.
const UserInfo kAda{QStringLiteral("Ada Lovelace"), QStringLiteral("ada"),
                    QStringLiteral("ada-laptop")};
const UserInfo kBen{QStringLiteral("Ben Okafor"), QStringLiteral("ben"),
                    QStringLiteral("ben-desktop")};

// These builders reproduce the store's messages word for word, so the tests can use QCOMPARE on
// the whole text.
QString duplicateSlugText(const QString& slug) {
    return QStringLiteral("A different workspace skill already uses the slug \"") + slug +
           QStringLiteral("\".");
}

QString destinationExistsText(const QString& path) {
    return QStringLiteral("Install destination already exists and is not managed by Vesk: ") + path;
}

QString unsafeSlugText(const QString& slug) {
    return QStringLiteral("The workspace skill slug \"") + slug +
           QStringLiteral("\" is not a plain folder name, so nothing was written.");
}

const QString kUnsupportedTargetText =
    QStringLiteral("This directory cannot receive installed skill directories.");

// Returns only dot-prefixed entries, which QDir lists only because of QDir::Hidden. The tests use
// it to check that no stray manifest, marker or half-built build folder is left behind.
QStringList hiddenNames(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

} // namespace

// StoreFixture supplies env (the temporary folders), clock, setUpFixture and tearDownFixture;
// these tests use them directly.
class TestWorkspaceStore : public QObject, private StoreFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectStartsAManifestAndAddsEachMemberOnce();
    void connectNamesANewWorkspace_data();
    void connectNamesANewWorkspace();
    void connectRewritesALegacyManifestInPlace();
    void unreadableManifestIsNeverWrittenOver();
    void undecodableFilesAreNamed_data();
    void undecodableFilesAreNamed();
    void activitiesKeepTheNewest25();
    void membersSortByNameAndActivitiesNewestFirst();

    void defaultProfile_data();
    void defaultProfile();
    void storedProfileIsReadBack();
    void unreadableProfileIsKeptAndReportedOnce();

    void loadListsPackagesWithMadeUpMetadata();

    void publishSharesANewSkill();
    void republishRaisesTheRevisionAndKeepsTheOwner();
    void duplicateSlugIsRefused();
    void hiddenFolderIsNoPackage();
    void revisionAtItsMaximumIsRefused();
    void publishKeepsItsBindingWhenTheActivityCannotBeRecorded();
    void singleFileSkillPublishesItsDocument();

    void installIntoCursorRoot();
    void installRefusals_data();
    void installRefusals();
    void applyReplacesTheBoundCopy();
    void hiddenPackageIsInvisibleToOtherMembers();

    void unsafeSlugIsRefused_data();
    void unsafeSlugIsRefused();
    void packageIDPrefixKeepsOnlyPlainCharacters();
    void linksLeadingOutOfATreeAreNeverFollowed();
    void failedPublishLeavesTheOldPackageWhole();
    void failedInstallLeavesTheOldCopyWhole();

private:
    // Each store gets its own profile path, so the two stores act as distinct members. Both share
    // the fixture clock and an English collator for sorting.
    std::unique_ptr<WorkspaceStore> storeFor(const UserInfo& user, const QString& profile);
    // The skill found in the folder's parent, taken as a root of that kind.
    LocalSkill localSkill(const QString& folder, SkillRootKind kind = SkillRootKind::codexSkills);
    // Ada's Code Review skill in her Codex folder.
    LocalSkill adaSkill();
    // Looks up the package through the given store, so that member's view of discoverability
    // applies. qFatal aborts the run if the package is absent.
    WorkspaceSkill sharedSkill(WorkspaceStore& store, const QString& workspaceSkillID);
    // The one package folder of the workspace.
    QString onlyPackage() const;

    // Both stores are recreated in init for each test.
    std::unique_ptr<WorkspaceStore> ada;
    std::unique_ptr<WorkspaceStore> ben;
    QString adaProfile;
    QString benProfile;
    // The shared workspace connected in init. failedPublishLeavesTheOldPackageWhole points both at
    // a deeper folder.
    QString workspaceFolder;
    WorkspaceConfig workspace;
};

// ada connects first and creates the manifest; ben joins second. That order puts ben's join
// activity at index 0 and ada's member record at index 0.
void TestWorkspaceStore::init() {
    setUpFixture(Fixtures::utc("2026-03-01T09:00:00Z"));
    adaProfile = env->path("ada/local-member-profile.json");
    benProfile = env->path("ben/local-member-profile.json");
    ada = storeFor(kAda, adaProfile);
    ben = storeFor(kBen, benProfile);
    workspaceFolder = env->path("shared/Platform");
    workspace = ada->connectWorkspace(workspaceFolder);
    ben->connectWorkspace(workspaceFolder);
}

// The stores are released before the fixture's folders and clock are torn down, in the reverse
// order of init.
void TestWorkspaceStore::cleanup() {
    ada.reset();
    ben.reset();
    tearDownFixture();
}

std::unique_ptr<WorkspaceStore> TestWorkspaceStore::storeFor(const UserInfo& user,
                                                             const QString& profile) {
    return std::make_unique<WorkspaceStore>(profile, clock, user, Fixtures::englishCollator());
}

// Scans the folder's parent as a root of the given kind and returns the entry whose container path
// equals the folder. If the scanner reports no skill there, qFatal aborts.
LocalSkill TestWorkspaceStore::localSkill(const QString& folder, SkillRootKind kind) {
    const SkillScanner scanner(env->home(), Fixtures::englishCollator(), nullptr);
    const SkillRoot root = makeRoot(parentFolder(folder), kind);
    for (const LocalSkill& skill : scanner.scanDirectorySkills(root).skills) {
        if (skill.containerPath == folder)
            return skill;
    }
    qFatal("no skill at %s", qPrintable(folder));
}

// The skill is created only on the first call. Later calls rescan the same folder, so they pick up
// edits made in between.
LocalSkill TestWorkspaceStore::adaSkill() {
    const QString folder = env->path("ada/codex/code-review");
    if (!QFileInfo::exists(folder))
        Fixtures::makeSkill(folder, "Code Review", "Reviews a change",
                            {{"scripts/run.sh", "echo run\n"}});
    return localSkill(folder);
}

WorkspaceSkill TestWorkspaceStore::sharedSkill(WorkspaceStore& store,
                                               const QString& workspaceSkillID) {
    for (const WorkspaceSkill& skill : store.loadWorkspaceSkills(workspace)) {
        if (skill.id() == workspaceSkillID)
            return skill;
    }
    qFatal("no shared skill %s", qPrintable(workspaceSkillID));
}

// Without QDir::Hidden only visible folders are counted, so dot-prefixed build leftovers beside
// the package do not break the one-package check.
QString TestWorkspaceStore::onlyPackage() const {
    const QStringList packages =
        QDir(workspaceFolder + "/skills").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (packages.size() != 1)
        qFatal("expected one package, found %lld", qlonglong(packages.size()));
    return workspaceFolder + "/skills/" + packages.first();
}

void TestWorkspaceStore::connectStartsAManifestAndAddsEachMemberOnce() {
    QCOMPARE(workspace.name, QString("Platform"));
    QCOMPARE(workspace.path, workspaceFolder);
    QVERIFY(workspace.transport == WorkspaceTransportKind::sharedFolder);
    QVERIFY(!workspace.hostedHubPath && !workspace.hostedWorkspaceSlug);
    QVERIFY(QFileInfo(workspaceFolder + "/skills").isDir());
    // The manifest is the only hidden entry in the workspace root.
    QCOMPARE(hiddenNames(workspaceFolder), QStringList{".vesk-workspace.json"});

    const WorkspaceManifest joined = *readWorkspaceManifest(workspaceFolder);
    QCOMPARE(joined.id, workspace.id);
    QCOMPARE(joined.createdAt, workspace.createdAt);
    QCOMPARE(joined.schemaVersion, qint64(3));
    QCOMPARE(joined.members.size(), 2);
    // Activities are stored newest first, so index 0 belongs to ben's later connect.
    QCOMPARE(joined.activities.size(), 2);
    QCOMPARE(joined.activities[0].message, QString("Ben Okafor joined the workspace."));
    QCOMPARE(joined.activities[1].message, QString("Ada Lovelace joined the workspace."));
    const WorkspaceMemberProfile adaProfileRecord = ada->loadLocalMemberProfile();
    QVERIFY(joined.activities[1].kind == WorkspaceActivityKind::joinedWorkspace);
    QCOMPARE(joined.activities[1].memberID, adaProfileRecord.memberID);
    QCOMPARE(joined.activities[1].memberDisplayName, QString("Ada Lovelace"));

    // Connecting again refreshes the member and adds nobody.
    clock->advance(3600);
    // The name argument only names a new workspace. For an existing manifest the stored name wins.
    const WorkspaceConfig again = ada->connectWorkspace(workspaceFolder, "Ignored");
    QCOMPARE(again.id, workspace.id);
    QCOMPARE(again.name, QString("Platform"));
    const WorkspaceManifest reconnected = *readWorkspaceManifest(workspaceFolder);
    QCOMPARE(reconnected.members.size(), 2);
    QCOMPARE(reconnected.activities.size(), 2);
    // Reconnecting updates ada's record in place at index 0; it neither appends a member nor
    // records a join.
    QCOMPARE(reconnected.members[0].memberID, adaProfileRecord.memberID);
    QCOMPARE(reconnected.members[0].joinedAt, Fixtures::utc("2026-03-01T09:00:00Z"));
    QCOMPARE(reconnected.members[0].lastSeenAt, Fixtures::utc("2026-03-01T10:00:00Z"));
}

// When no name, or only whitespace, is given, the folder's last path component is used; any other
// text is trimmed.
void TestWorkspaceStore::connectNamesANewWorkspace_data() {
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no name") << std::optional<QString>() << "Design Team";
    QTest::newRow("only spaces") << std::optional<QString>("  \n ") << "Design Team";
    QTest::newRow("trimmed") << std::optional<QString>("\tUX  ") << "UX";
}

void TestWorkspaceStore::connectNamesANewWorkspace() {
    QFETCH(std::optional<QString>, name);
    QFETCH(QString, expected);
    const QString folder = env->path("shared/Design Team");
    QCOMPARE(ada->connectWorkspace(folder, name).name, expected);
    QCOMPARE(readWorkspaceManifest(folder)->name, expected);
}

// A manifest under the legacy hidden name is adopted with its id, upgraded to schema 3 and given
// the connecting member. It stays under its legacy name, and no second manifest appears.
void TestWorkspaceStore::connectRewritesALegacyManifestInPlace() {
    const QString folder = env->path("shared/Legacy");
    Fixtures::writeFile(folder + "/.trellik-workspace.json",
                        R"({"id": "c56a4180-65aa-42ec-a945-5fd21dec0538", "name": "Legacy",
                            "createdAt": "2025-11-20T09:00:00Z"})");
    const WorkspaceConfig legacy = ada->connectWorkspace(folder);
    QCOMPARE(legacy.id, QUuid("{c56a4180-65aa-42ec-a945-5fd21dec0538}"));
    QCOMPARE(hiddenNames(folder), QStringList{".trellik-workspace.json"});
    const WorkspaceManifest manifest = *readWorkspaceManifest(folder);
    QCOMPARE(manifest.schemaVersion, qint64(3));
    QCOMPARE(manifest.members.size(), 1);

    // Later writes such as recordActivity also go to the legacy-named file.
    ada->recordActivity(WorkspaceActivityKind::exportedInvite, ada->loadLocalMemberProfile(),
                        "Invited.", folder);
    QCOMPARE(hiddenNames(folder), QStringList{".trellik-workspace.json"});
    QCOMPARE(readWorkspaceManifest(folder)->activities.first().message, QString("Invited."));
}

// Renaming a stored activity kind to an unknown value makes the manifest fail to decode. connect
// and recordActivity must both throw rather than write a fresh manifest, and the file's bytes must
// stay identical.
void TestWorkspaceStore::unreadableManifestIsNeverWrittenOver() {
    const QString file = workspaceFolder + "/.vesk-workspace.json";
    QByteArray bytes = Fixtures::readFile(file);
    bytes.replace("joinedWorkspace", "leftWorkspace");
    Fixtures::writeFile(file, bytes);

    const QString failure = thrownMessage([&] { ada->connectWorkspace(workspaceFolder); });
    QVERIFY2(failure.contains("WorkspaceActivitySummary.kind"), qPrintable(failure));
    QVERIFY(thrownMessage([&] {
                ada->recordActivity(WorkspaceActivityKind::exportedInvite,
                                    ada->loadLocalMemberProfile(), "Invited.", workspaceFolder);
            }).contains("WorkspaceActivitySummary.kind"));
    QCOMPARE(Fixtures::readFile(file), bytes);
    // The load functions do not throw on the undecodable manifest; they return empty lists.
    QVERIFY(ada->loadMembers(workspace).isEmpty());
    QVERIFY(ada->loadActivities(workspace).isEmpty());
}

// The file column picks which shared file is overwritten with bytes. detail is the decode error
// expected after the prefix that names the file.
void TestWorkspaceStore::undecodableFilesAreNamed_data() {
    QTest::addColumn<QString>("file"); // "manifest" or "package"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("detail");
    // The single "{" ends the input at offset 1, which is where the parser reports the
    // unterminated object.
    QTest::newRow("manifest that is no JSON")
        << "manifest" << QByteArray("{")
        << "The file is not valid JSON (unterminated object at offset 1).";
    QTest::newRow("manifest of another shape")
        << "manifest" << QByteArray(R"({"name": 7})")
        << R"(The member "WorkspaceManifest.id" must be a string.)";
    QTest::newRow("package metadata that is no JSON")
        << "package" << QByteArray("{")
        << "The file is not valid JSON (unterminated object at offset 1).";
    QTest::newRow("package metadata of another shape")
        << "package" << QByteArray(R"({"workspaceSkillID": 7})")
        << R"(The member "WorkspaceSkillMetadata.workspaceSkillID" must be a string.)";
}

// A teammate may write any of the shared files: the message says which one of which workspace
// could not be read.
void TestWorkspaceStore::undecodableFilesAreNamed() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, detail);
    // Publishing first gives the package rows a package folder to corrupt.
    const SkillBinding published = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    const WorkspaceSkill shared = sharedSkill(*ada, published.workspaceSkillID);

    if (file == "manifest") {
        Fixtures::writeFile(workspaceFolder + "/.vesk-workspace.json", bytes);
        QCOMPARE(thrownMessage([&] { ben->connectWorkspace(workspaceFolder); }),
                 "Vesk could not read the file \".vesk-workspace.json\" of the workspace in \"" +
                     workspaceFolder + "\": " + detail);
    } else {
        // The package is named in the message by its folder name, which is the slug plus the ID
        // prefix.
        Fixtures::writeFile(onlyPackage() + "/.vesk-skill.json", bytes);
        // The in-memory shared skill still holds good metadata, so the failure shows that
        // setDiscoverability reads the metadata file from disk again.
        QCOMPARE(thrownMessage([&] { ada->setDiscoverability(shared, false); }),
                 "Vesk could not read the file \".vesk-skill.json\" of the shared skill \"" +
                     lastPathComponent(onlyPackage()) + "\" in the workspace in \"" +
                     workspaceFolder + "\": " + detail);
    }
}

// Two join activities plus 30 recorded ones make 32 entries. Keeping the newest 25 drops both
// joins and Activities 1 to 5, which leaves Activity 30 first and Activity 6 last.
void TestWorkspaceStore::activitiesKeepTheNewest25() {
    const WorkspaceMemberProfile member = ada->loadLocalMemberProfile();
    for (int number = 1; number <= 30; ++number) {
        // A minute passes before each record, so every activity gets a later time and the newest
        // one carries clock->now().
        clock->advance(60);
        ada->recordActivity(WorkspaceActivityKind::exportedInvite, member,
                            QString("Activity %1").arg(number), workspaceFolder);
    }
    const QList<WorkspaceActivitySummary> activities =
        readWorkspaceManifest(workspaceFolder)->activities;
    QCOMPARE(activities.size(), 25);
    QCOMPARE(activities.first().message, QString("Activity 30"));
    QCOMPARE(activities.last().message, QString("Activity 6"));
    QCOMPARE(activities.first().createdAt, clock->now());
    QVERIFY(activities.first().id != activities.last().id);
}

// The manifest is edited directly: the members are renamed so that their stored order differs from
// name order, and the activities are swapped so the older one is stored first. The loads must sort
// regardless of the stored order.
void TestWorkspaceStore::membersSortByNameAndActivitiesNewestFirst() {
    WorkspaceManifest manifest = *readWorkspaceManifest(workspaceFolder);
    manifest.members[0].displayName = "bob";
    manifest.members[1].displayName = "Alice";
    std::swap(manifest.activities[0], manifest.activities[1]);
    manifest.activities[0].createdAt = Fixtures::utc("2026-01-01T00:00:00Z");
    manifest.activities[1].createdAt = Fixtures::utc("2026-02-01T00:00:00Z");
    writeWorkspaceManifest(manifest, workspaceFolder);

    // Members come back ordered by display name, and activities by createdAt, newest first.
    const QList<WorkspaceMemberProfile> members = ben->loadMembers(workspace);
    QCOMPARE(members.size(), 2);
    QCOMPARE(members[0].displayName, QString("Alice"));
    QCOMPARE(members[1].displayName, QString("bob"));
    const QList<WorkspaceActivitySummary> activities = ben->loadActivities(workspace);
    QCOMPARE(activities[0].createdAt, Fixtures::utc("2026-02-01T00:00:00Z"));
    QCOMPARE(activities[1].createdAt, Fixtures::utc("2026-01-01T00:00:00Z"));
    // With no workspace given, there are no members.
    QVERIFY(ben->loadMembers(std::nullopt).isEmpty());
}

// The display name is the trimmed full name, else the trimmed login name, else the fallback text.
// The contact hint is the trimmed host name, else the login name exactly as given.
void TestWorkspaceStore::defaultProfile_data() {
    QTest::addColumn<UserInfo>("user");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("contactHint");
    QTest::newRow("full name and host")
        << UserInfo{" Ada Lovelace\n", "ada", " ada-laptop "} << "Ada Lovelace"
        << "ada-laptop";
    QTest::newRow("login name only") << UserInfo{" \t", " ada ", ""} << "ada"
                                     << " ada ";
    QTest::newRow("nothing known") << UserInfo{"", "", "\n"} << "Vesk User"
                                   << "";
}

void TestWorkspaceStore::defaultProfile() {
    QFETCH(UserInfo, user);
    QFETCH(QString, displayName);
    QFETCH(QString, contactHint);
    const WorkspaceMemberProfile profile = makeDefaultMemberProfile(user, clock->now());
    QCOMPARE(profile.displayName, displayName);
    QCOMPARE(profile.contactHint, std::optional(contactHint));
    QCOMPARE(profile.joinedAt, clock->now());
    QCOMPARE(profile.lastSeenAt, clock->now());
    // The colour is drawn from the fixed palette.
    QVERIFY(memberProfilePalette().contains(profile.profileColor));
    QVERIFY(parseUuid(profile.memberID).has_value());
    // The member ID is a UUID written in upper case.
    QCOMPARE(profile.memberID, profile.memberID.toUpper());
    // A second call with the same input gives a different ID, so every default profile gets a
    // fresh member ID.
    QVERIFY(makeDefaultMemberProfile(user, clock->now()).memberID != profile.memberID);
}

void TestWorkspaceStore::storedProfileIsReadBack() {
    const QByteArray stored = Fixtures::readFile(adaProfile);
    const WorkspaceMemberProfile profile = ada->loadLocalMemberProfile();
    QCOMPARE(profile, *readMemberProfile(adaProfile));
    QCOMPARE(profile.displayName, QString("Ada Lovelace"));
    QCOMPARE(profile.contactHint, std::optional<QString>("ada-laptop"));
    clock->advance(60);
    // A store for another user that reads the same file returns the stored profile, and the file
    // bytes stay the same. Loading neither replaces an existing profile nor rewrites its
    // lastSeenAt.
    QCOMPARE(storeFor(kBen, adaProfile)->loadLocalMemberProfile(), profile);
    QCOMPARE(Fixtures::readFile(adaProfile), stored);

    // Without a location the profile lives in the application folder.
    WorkspaceStore defaultStore(std::nullopt, clock, kAda);
    const WorkspaceMemberProfile made = defaultStore.loadLocalMemberProfile();
    QCOMPARE(*readMemberProfile(storageDirectories().current + "/local-member-profile.json"), made);
}

// After the package is hidden, only its owner sees it, and that check depends on reading the
// memberID from the profile.
void TestWorkspaceStore::unreadableProfileIsKeptAndReportedOnce() {
    ada->publishSkill(adaSkill(), std::nullopt, workspace);
    WorkspaceSkill shared = ada->loadWorkspaceSkills(workspace).first();
    ada->setDiscoverability(shared, false);
    const LocalMemberProfileReading readable = ada->loadLocalMemberProfileWithWarning();
    QCOMPARE(readable.profile, ada->loadLocalMemberProfile());
    QVERIFY(!readable.warning);

    const QByteArray stored = Fixtures::readFile(adaProfile);
    // The truncated JSON runs out at offset 13: the brace, the 10-character quoted key, the colon
    // and the space.
    Fixtures::writeFile(adaProfile, "{\"memberID\": ");
    // Without its member ID the owner no longer sees the hidden package.
    QVERIFY(ada->loadWorkspaceSkills(workspace).isEmpty());
    const QString failure = "Vesk could not read your workspace member profile \"" + adaProfile +
                            "\": The file is not valid JSON (unterminated object at offset 13).";
    // ignoreMessage both silences this warning and requires it to be logged.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Your workspace member profile could not be loaded"));
    const LocalMemberProfileReading unreadable = ada->loadLocalMemberProfileWithWarning();
    QVERIFY(!unreadable.profile);
    QCOMPARE(unreadable.warning.value_or(QString()),
             "Your workspace member profile could not be loaded, so it was left as it is and "
             "workspaces show only what every member sees: " +
                 failure);
    // Operations that need the profile fail with it, and it is not reported again.
    QCOMPARE(thrownMessage([&] { ada->connectWorkspace(workspaceFolder); }), failure);
    QVERIFY(ada->loadWorkspaceSkills(workspace).isEmpty());
    const LocalMemberProfileReading again = ada->loadLocalMemberProfileWithWarning();
    QVERIFY(!again.profile);
    QVERIFY(!again.warning);
    QCOMPARE(Fixtures::readFile(adaProfile), QByteArray("{\"memberID\": "));

    // Once it reads again, a later failure is reported again.
    Fixtures::writeFile(adaProfile, stored);
    QCOMPARE(ada->loadWorkspaceSkills(workspace).size(), 1);
    Fixtures::writeFile(adaProfile, "[]");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Your workspace member profile could not be loaded"));
    QVERIFY(ada->loadLocalMemberProfileWithWarning().warning);
}

// Packages made by hand carry no metadata file, so metadata is derived from the folder and its
// document. The folder name gives the slug and id, the name falls back to the folder name, the
// revision is 1, the hash covers the raw content, the dates come from SKILL.md's modification
// time, and the package is discoverable with no owner.
void TestWorkspaceStore::loadListsPackagesWithMadeUpMetadata() {
    const QString skills = workspaceFolder + "/skills";
    // A name of only spaces makes the loader fall back to the folder name "zeta".
    Fixtures::makeSkill(skills + "/zeta", "  ", "Made by hand",
                        {{"scripts/run.sh", "echo\n"}, {".hidden", "x"}});
    QVERIFY(Fixtures::setModificationDate(skills + "/zeta/SKILL.md",
                                          Fixtures::utc("2026-02-02T10:00:00Z")));
    // A skill inside the zeta package is listed as its own package, Alpha, and also appears as a
    // supporting folder of zeta.
    Fixtures::makeSkill(skills + "/zeta/nested", "Alpha");
    Fixtures::makeSkill(skills + "/.drafts/hidden", "Hidden");
    // Invalid UTF-8 in the document keeps "broken" out of the list.
    Fixtures::writeFile(skills + "/broken/SKILL.md", "bad \xff bytes");
    Fixtures::makeSkill(skills + "/undecodable", "Beta");
    // Metadata of "{}" does not decode, so this package is listed with derived metadata under its
    // folder name instead of being dropped.
    Fixtures::writeFile(skills + "/undecodable/.vesk-skill.json", "{}");

    const QList<WorkspaceSkill> skillsLoaded = ben->loadWorkspaceSkills(workspace);
    QStringList names;
    for (const WorkspaceSkill& skill : skillsLoaded)
        names.append(skill.metadata.name);
    // The dot-prefixed ".drafts" folder and "broken" are absent, and the rest are sorted by name.
    QCOMPARE(names, QStringList({"Alpha", "Beta", "zeta"}));

    const WorkspaceSkill& zeta = skillsLoaded[2];
    QCOMPARE(zeta.id(), QString("zeta"));
    QCOMPARE(zeta.metadata.slug, QString("zeta"));
    QCOMPARE(zeta.metadata.summary, QString("Made by hand"));
    QVERIFY(zeta.metadata.sourceTool == ToolKind::generic);
    QVERIFY(zeta.metadata.compatibleTools == QList<ToolKind>{ToolKind::generic});
    QCOMPARE(zeta.metadata.revision, qint64(1));
    QCOMPARE(zeta.metadata.contentHash, sha256Hex(zeta.rawContent));
    QCOMPARE(zeta.metadata.createdAt, Fixtures::utc("2026-02-02T10:00:00Z"));
    QCOMPARE(zeta.metadata.updatedAt, zeta.metadata.createdAt);
    QVERIFY(zeta.metadata.isDiscoverableToMembers && !zeta.metadata.ownerMemberID);
    QCOMPARE(zeta.packagePath, skills + "/zeta");
    QCOMPARE(zeta.documentPath, skills + "/zeta/SKILL.md");
    // The ".hidden" file is not among the supporting files below.
    QCOMPARE(zeta.body, QString("Body\n"));
    // The nested package's folder is listed, its document is not.
    QCOMPARE(zeta.supportingFiles, QStringList({"nested", "scripts", "scripts/run.sh"}));
    QCOMPARE(skillsLoaded[1].id(), QString("undecodable"));
    // Made-up metadata is never written.
    QCOMPARE(hiddenNames(skills + "/zeta"), QStringList{".hidden"});
}

void TestWorkspaceStore::publishSharesANewSkill() {
    const LocalSkill skill = adaSkill();
    const SkillBinding binding = ada->publishSkill(skill, std::nullopt, workspace);

    const QString package = onlyPackage();
    // The package folder is the slug, two dashes, and the first 8 characters of the newly
    // generated ID.
    QCOMPARE(lastPathComponent(package), "code-review--" + binding.workspaceSkillID.left(8));
    QVERIFY(parseUuid(binding.workspaceSkillID));
    // The package holds the metadata file, the document and the supporting files, but no install
    // marker.
    QCOMPARE(treeOf(package),
             QStringList({".vesk-skill.json", "SKILL.md", "scripts", "scripts/run.sh"}));
    const WorkspaceMemberProfile member = ada->loadLocalMemberProfile();
    const WorkspaceSkillMetadata metadata = *readSkillMetadata(package);
    QCOMPARE(metadata.workspaceSkillID, binding.workspaceSkillID);
    QCOMPARE(metadata.name, QString("Code Review"));
    QCOMPARE(metadata.slug, QString("code-review"));
    QCOMPARE(metadata.summary, QString("Reviews a change"));
    QVERIFY(metadata.sourceTool == ToolKind::codex);
    // The compatible tools are the source tool followed by generic.
    QVERIFY(metadata.compatibleTools == QList<ToolKind>({ToolKind::codex, ToolKind::generic}));
    QCOMPARE(metadata.revision, qint64(1));
    QCOMPARE(metadata.contentHash, skill.contentHash);
    QCOMPARE(metadata.createdAt, clock->now());
    QCOMPARE(metadata.updatedAt, clock->now());
    // The publishing member is recorded both as owner and as last updater.
    QCOMPARE(metadata.ownerMemberID, std::optional(member.memberID));
    QCOMPARE(metadata.ownerDisplayName, std::optional<QString>("Ada Lovelace"));
    QCOMPARE(metadata.lastUpdatedByMemberID, std::optional(member.memberID));
    QVERIFY(metadata.isDiscoverableToMembers);

    const WorkspaceActivitySummary activity = readWorkspaceManifest(workspaceFolder)->activities[0];
    QVERIFY(activity.kind == WorkspaceActivityKind::publishedSkill);
    QCOMPARE(activity.message, QString("Ada Lovelace shared Code Review."));

    // A fresh publish binds the local folder as the source, not as an install, with sync and
    // auto-apply on and the synced fields set at revision 1.
    QCOMPARE(binding.localPath, skill.containerPath);
    QVERIFY(!binding.installedFromWorkspace);
    QVERIFY(binding.syncEnabled && binding.autoApplyRemoteUpdates);
    QCOMPARE(binding.preferredRootID, std::optional(skill.rootID));
    QCOMPARE(binding.lastSyncedHash, std::optional(skill.contentHash));
    QCOMPARE(binding.lastSyncedRevision, std::optional(qint64(1)));
    QCOMPARE(binding.lastSyncAt, std::optional(clock->now()));
    QVERIFY(!binding.conflictSummary && !binding.pendingWorkspaceReview);

    // The other member's store reads the same metadata and content from the package.
    const WorkspaceSkill seen = sharedSkill(*ben, binding.workspaceSkillID);
    QCOMPARE(seen.metadata, metadata);
    QCOMPARE(seen.supportingFiles, QStringList({"scripts", "scripts/run.sh"}));
    QCOMPARE(seen.rawContent, skill.rawContent);
}

void TestWorkspaceStore::republishRaisesTheRevisionAndKeepsTheOwner() {
    const SkillBinding first = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    const WorkspaceSkillMetadata published = *readSkillMetadata(onlyPackage());
    // A package is found by its ID, whatever its folder is called.
    const QString renamed = workspaceFolder + "/skills/renamed";
    // After the package folder is renamed, republishing must still update it by the ID in its
    // metadata and keep the new folder name.
    QVERIFY(QDir().rename(onlyPackage(), renamed));

    // Ben installs the skill, edits his copy and shares his edit.
    const SkillRoot cursor = makeRoot(env->path("ben/cursor"), SkillRootKind::cursorSkills);
    SkillBinding installed =
        ben->installWorkspaceSkill(sharedSkill(*ben, first.workspaceSkillID), cursor);
    // Both fields are changed before republishing. The result keeps auto-apply off from the given
    // binding, while preferredRootID is set from the edited skill's root.
    installed.autoApplyRemoteUpdates = false;
    installed.preferredRootID.reset();
    Fixtures::writeFile(installed.localPath + "/SKILL.md",
                        Fixtures::skillDocument("Code Review", "Reviews a change carefully"));
    const LocalSkill edited = localSkill(installed.localPath, SkillRootKind::cursorSkills);
    // 600 seconds later, updatedAt moves while createdAt stays.
    clock->advance(600);
    const SkillBinding second = ben->publishSkill(edited, installed, workspace);

    QCOMPARE(onlyPackage(), renamed);
    const WorkspaceSkillMetadata metadata = *readSkillMetadata(renamed);
    QCOMPARE(metadata.revision, qint64(2));
    QCOMPARE(metadata.summary, QString("Reviews a change carefully"));
    // Ownership stays with the first publisher; only the last-updated fields name the member who
    // republished.
    QCOMPARE(metadata.ownerMemberID, published.ownerMemberID);
    QCOMPARE(metadata.ownerDisplayName, std::optional<QString>("Ada Lovelace"));
    QCOMPARE(metadata.lastUpdatedByDisplayName, std::optional<QString>("Ben Okafor"));
    QCOMPARE(metadata.createdAt, published.createdAt);
    QCOMPARE(metadata.updatedAt, clock->now());
    // The source tool follows the root kind of the copy that was published.
    QVERIFY(metadata.sourceTool == ToolKind::cursor);
    // Ben's install marker stays out of the package.
    QCOMPARE(hiddenNames(renamed), QStringList{".vesk-skill.json"});

    const WorkspaceActivitySummary activity = readWorkspaceManifest(workspaceFolder)->activities[0];
    QVERIFY(activity.kind == WorkspaceActivityKind::updatedSkill);
    QCOMPARE(activity.message, QString("Ben Okafor updated Code Review."));

    QCOMPARE(second.workspaceSkillID, first.workspaceSkillID);
    QVERIFY(second.installedFromWorkspace);
    QVERIFY(!second.autoApplyRemoteUpdates);
    QCOMPARE(second.preferredRootID, std::optional(edited.rootID));
    // The revision goes from 1 to 2, and the binding records that.
    QCOMPARE(second.lastSyncedRevision, std::optional(qint64(2)));
}

// A different skill with the same name produces the same slug. Because no binding is passed it
// counts as a new skill, so the existing package with another ID blocks it and nothing is written.
void TestWorkspaceStore::duplicateSlugIsRefused() {
    ada->publishSkill(adaSkill(), std::nullopt, workspace);
    const QStringList before = treeOf(workspaceFolder);
    const LocalSkill other =
        localSkill(Fixtures::makeSkill(env->path("ben/codex/code-review"), "Code Review"));
    QCOMPARE(thrownMessage([&] { ben->publishSkill(other, std::nullopt, workspace); }),
             duplicateSlugText("code-review"));
    QCOMPARE(treeOf(workspaceFolder), before);

    // A package whose metadata does not decode blocks no slug.
    Fixtures::writeFile(onlyPackage() + "/.vesk-skill.json", "[]");
    // Once the blocking package's metadata cannot be read, the publish succeeds and adds a second
    // package folder.
    ben->publishSkill(other, std::nullopt, workspace);
    QCOMPARE(QDir(workspaceFolder + "/skills").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             2);
}

// A package left half-built beside its place by a failed publish is never taken for one.
void TestWorkspaceStore::hiddenFolderIsNoPackage() {
    const SkillBinding binding = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    // A dot-prefixed copy carries the same workspace skill ID as the real package. Republishing
    // must still update only the visible package, leaving this copy at revision 1.
    const QString leftover = workspaceFolder + "/skills/.code-review.build-0badc0de";
    copyDirectoryTree(onlyPackage(), leftover);
    Fixtures::writeFile(leftover + "/.vesk-skill.json",
                        Fixtures::readFile(onlyPackage() + "/.vesk-skill.json"));
    WorkspaceSkillMetadata otherSkill = *readSkillMetadata(leftover);
    // A second leftover holds only metadata, with a different ID.
    otherSkill.workspaceSkillID = "another-skill";
    const QString otherLeftover = workspaceFolder + "/skills/.other.build-0badc0de";
    writeSkillMetadata(otherSkill, otherLeftover);

    ada->publishSkill(adaSkill(), binding, workspace);
    QCOMPARE(readSkillMetadata(onlyPackage())->revision, qint64(2));
    QCOMPARE(readSkillMetadata(leftover)->revision, qint64(1));
}

// The revision is set to the largest qint64, so adding one would overflow. The publish must refuse
// before writing either the metadata or the manifest.
void TestWorkspaceStore::revisionAtItsMaximumIsRefused() {
    const SkillBinding binding = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    WorkspaceSkillMetadata metadata = *readSkillMetadata(onlyPackage());
    metadata.revision = std::numeric_limits<qint64>::max();
    writeSkillMetadata(metadata, onlyPackage());
    const QByteArray stored = Fixtures::readFile(onlyPackage() + "/.vesk-skill.json");
    const QByteArray manifest = Fixtures::readFile(workspaceFolder + "/.vesk-workspace.json");

    QCOMPARE(thrownMessage([&] { ada->publishSkill(adaSkill(), binding, workspace); }),
             QString("The workspace skill \"Code Review\" has reached its last possible revision "
                     "and cannot be published again."));
    QCOMPARE(Fixtures::readFile(onlyPackage() + "/.vesk-skill.json"), stored);
    QCOMPARE(Fixtures::readFile(workspaceFolder + "/.vesk-workspace.json"), manifest);
}

// An unknown activity kind makes the manifest unreadable. The publish still writes the package and
// returns a binding, logging only the matching warning, and the manifest stays byte-identical.
void TestWorkspaceStore::publishKeepsItsBindingWhenTheActivityCannotBeRecorded() {
    const QString file = workspaceFolder + "/.vesk-workspace.json";
    QByteArray manifest = Fixtures::readFile(file);
    manifest.replace("joinedWorkspace", "renamedWorkspace");
    Fixtures::writeFile(file, manifest);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Published Code Review to .* but could not record "
                                            "the activity: .*WorkspaceActivitySummary.kind"));
    const SkillBinding first = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    QCOMPARE(readSkillMetadata(onlyPackage())->revision, qint64(1));
    QCOMPARE(Fixtures::readFile(file), manifest);

    // The returned binding keeps the skill publishable.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Published Code Review to "));
    // Republishing with the binding from the first publish raises the revision to 2, so that
    // binding was usable.
    const SkillBinding second = ada->publishSkill(adaSkill(), first, workspace);
    QCOMPARE(second.workspaceSkillID, first.workspaceSkillID);
    QCOMPARE(readSkillMetadata(onlyPackage())->revision, qint64(2));
}

// A single-file skill from a legacy commands root. Only its document becomes the package's
// SKILL.md, and sibling files in the root are not copied.
void TestWorkspaceStore::singleFileSkillPublishesItsDocument() {
    const QString commands = env->path("ada/claude-commands");
    Fixtures::writeFile(commands + "/deploy.md", "Deploy the service.\n");
    Fixtures::writeFile(commands + "/notes.txt", "not part of it");
    const SkillScanner scanner(env->home(), Fixtures::englishCollator(), nullptr);
    const LocalSkill command =
        scanner.scanLegacyCommands(makeRoot(commands, SkillRootKind::claudeCommands))
            .skills.first();
    QVERIFY(!command.isDirectoryBased);

    ada->publishSkill(command, std::nullopt, workspace);
    QCOMPARE(treeOf(onlyPackage()), QStringList({".vesk-skill.json", "SKILL.md"}));
    QCOMPARE(Fixtures::readFile(onlyPackage() + "/SKILL.md"), QByteArray("Deploy the service.\n"));
}

void TestWorkspaceStore::installIntoCursorRoot() {
    const SkillBinding published = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    const WorkspaceSkill shared = sharedSkill(*ben, published.workspaceSkillID);
    // The root folder does not exist yet; the install creates it.
    const SkillRoot cursor = makeRoot(env->path("ben/not-yet/cursor"), SkillRootKind::cursorSkills);
    // A minute later, installedAt differs from the publish time.
    clock->advance(60);

    const SkillBinding binding = ben->installWorkspaceSkill(shared, cursor);
    // The install folder is the root plus the slug, without the ID suffix that the package folder
    // carries.
    const QString copy = cursor.path + "/code-review";
    // The copy carries an install marker in place of the package metadata file.
    QCOMPARE(treeOf(copy),
             QStringList({".vesk-install.json", "SKILL.md", "scripts", "scripts/run.sh"}));
    const InstallMarker marker = *readInstallMarker(copy);
    QCOMPARE(marker.workspaceSkillID, published.workspaceSkillID);
    QCOMPARE(marker.revision, qint64(1));
    QCOMPARE(marker.installedBy, QString("vesk"));
    QVERIFY(marker.tool == ToolKind::cursor);
    QCOMPARE(marker.contentHash, shared.metadata.contentHash);
    QCOMPARE(marker.installedAt, clock->now());

    QCOMPARE(readWorkspaceManifest(workspaceFolder)->activities[0].message,
             QString("Ben Okafor installed Code Review."));
    QCOMPARE(binding.localPath, copy);
    QVERIFY(binding.installedFromWorkspace && binding.syncEnabled &&
            binding.autoApplyRemoteUpdates);
    QCOMPARE(binding.preferredRootID, std::optional(cursor.id));
    QCOMPARE(binding.lastSyncedHash, std::optional(shared.metadata.contentHash));
    QCOMPARE(binding.lastSyncedRevision, std::optional(qint64(1)));

    // Installing again replaces the copy that carries this package's marker.
    Fixtures::writeFile(copy + "/stale.txt", "old");
    // The stale file disappears, so the old copy is replaced as a whole rather than merged.
    ben->installWorkspaceSkill(shared, cursor);
    QVERIFY(!QFileInfo::exists(copy + "/stale.txt"));
}

// The marker column works like this: empty means no folder at the destination, "none" means a
// folder with a file but no marker, and anything else is the marker's bytes. destinationInError
// expects the message that names the destination.
void TestWorkspaceStore::installRefusals_data() {
    QTest::addColumn<SkillRootKind>("kind");
    QTest::addColumn<QByteArray>("marker"); // at the destination; "none": a folder without one
    QTest::addColumn<bool>("destinationInError");
    // Root kinds that take no installed directories are refused before the destination is looked
    // at.
    QTest::newRow("managed library") << SkillRootKind::veskManaged << QByteArray() << false;
    QTest::newRow("legacy commands") << SkillRootKind::claudeCommands << QByteArray() << false;
    QTest::newRow("unmarked folder") << SkillRootKind::codexSkills << QByteArray("none") << true;
    // A readable marker that belongs to another package does not permit replacing the folder.
    QTest::newRow("another package's copy")
        << SkillRootKind::generic
        << QByteArray(R"({"workspaceSkillID": "other", "revision": 1, "installedBy": "vesk",
                        "tool": "generic", "contentHash": "h", "installedAt": "2026-01-01T00:00:00Z"})")
        << true;
    // An unreadable marker is reported as a decode error and is not overwritten.
    QTest::newRow("unreadable marker") << SkillRootKind::claudeSkills << QByteArray("{") << false;
}

void TestWorkspaceStore::installRefusals() {
    QFETCH(SkillRootKind, kind);
    QFETCH(QByteArray, marker);
    QFETCH(bool, destinationInError);
    const SkillBinding published = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    const WorkspaceSkill shared = sharedSkill(*ben, published.workspaceSkillID);
    const SkillRoot root = makeRoot(env->path("ben/root"), kind);
    const QString destination = root.path + "/code-review";
    if (!marker.isEmpty()) {
        Fixtures::writeFile(destination + "/mine.txt", "my own work");
        if (marker != "none")
            Fixtures::writeFile(destination + "/.vesk-install.json", marker);
    }
    // Snapshots of ben's tree and the manifest bytes show that each refusal writes nothing and
    // records no activity.
    const QStringList before = treeOf(env->path("ben"));
    const QByteArray manifest = Fixtures::readFile(workspaceFolder + "/.vesk-workspace.json");

    const QString failure = thrownMessage([&] { ben->installWorkspaceSkill(shared, root); });
    if (destinationInError)
        QCOMPARE(failure, destinationExistsText(destination));
    else if (marker.isEmpty())
        QCOMPARE(failure, kUnsupportedTargetText);
    else
        QCOMPARE(failure, "Vesk could not read the file \".vesk-install.json\" of the installed "
                          "skill in \"" +
                              destination +
                              "\": The file is not valid JSON (unterminated object at offset 1).");
    QCOMPARE(treeOf(env->path("ben")), before);
    QCOMPARE(Fixtures::readFile(workspaceFolder + "/.vesk-workspace.json"), manifest);
}

void TestWorkspaceStore::applyReplacesTheBoundCopy() {
    // Ada's own folder is named by the slug and carries no marker.
    const LocalSkill skill = adaSkill();
    const SkillRoot codex = makeRoot(parentFolder(skill.containerPath), SkillRootKind::codexSkills);
    SkillBinding binding = ada->publishSkill(skill, std::nullopt, workspace);
    // Auto-apply is turned off in the binding passed in, and the result must keep it off.
    binding.autoApplyRemoteUpdates = false;

    Fixtures::writeFile(onlyPackage() + "/SKILL.md",
                        Fixtures::skillDocument("Code Review", "Teammate's edit"));
    // This marker file is placed in the package itself. The copy's marker is written by the store,
    // tagged with the target root's tool, and not copied from the package.
    Fixtures::writeFile(onlyPackage() + "/.vesk-install.json", "not copied");
    const WorkspaceSkill shared = sharedSkill(*ada, binding.workspaceSkillID);
    clock->advance(60);
    // ada's own folder has no marker, yet it is replaced because it is the binding's localPath.
    const SkillBinding applied = ada->applyWorkspaceUpdate(shared, skill, codex, binding);

    QCOMPARE(Fixtures::readFile(skill.containerPath + "/SKILL.md"),
             Fixtures::skillDocument("Code Review", "Teammate's edit"));
    const InstallMarker marker = *readInstallMarker(skill.containerPath);
    QVERIFY(marker.tool == ToolKind::codex);
    // The revision stays 1, because the package files were edited without being republished.
    QCOMPARE(marker.revision, qint64(1));
    QVERIFY(!applied.installedFromWorkspace);
    QVERIFY(!applied.autoApplyRemoteUpdates);
    QCOMPARE(applied.preferredRootID, binding.preferredRootID);
    QCOMPARE(applied.localPath, skill.containerPath);
    QCOMPARE(applied.lastSyncAt, std::optional(clock->now()));
    // Applying records no activity.
    QVERIFY(readWorkspaceManifest(workspaceFolder)->activities[0].kind ==
            WorkspaceActivityKind::publishedSkill);

    // A folder of that name that belongs to another package and is not the bound copy stays.
    const SkillRoot other = makeRoot(env->path("ada/other"), SkillRootKind::generic);
    // The copied marker with its ID replaced makes a folder of the same name in another root
    // belong to another package. Since that folder is not the bound copy, the apply is refused.
    Fixtures::writeFile(other.path + "/code-review/.vesk-install.json",
                        Fixtures::readFile(skill.containerPath + "/.vesk-install.json")
                            .replace(binding.workspaceSkillID.toUtf8(), "another-package"));
    QCOMPARE(thrownMessage([&] { ada->applyWorkspaceUpdate(shared, skill, other, binding); }),
             destinationExistsText(other.path + "/code-review"));
}

void TestWorkspaceStore::hiddenPackageIsInvisibleToOtherMembers() {
    const SkillBinding published = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    const WorkspaceSkill shared = sharedSkill(*ada, published.workspaceSkillID);
    // A minute later, updatedAt changes on hide while the revision stays 1.
    clock->advance(60);
    ada->setDiscoverability(shared, false);

    const WorkspaceSkillMetadata hidden = *readSkillMetadata(onlyPackage());
    QVERIFY(!hidden.isDiscoverableToMembers);
    QCOMPARE(hidden.revision, qint64(1));
    QCOMPARE(hidden.updatedAt, clock->now());
    QCOMPARE(readWorkspaceManifest(workspaceFolder)->activities[0].message,
             QString("Ada Lovelace hid Code Review from other members."));
    // Other members no longer see the hidden package, but its owner still does.
    QVERIFY(ben->loadWorkspaceSkills(workspace).isEmpty());
    QCOMPARE(ada->loadWorkspaceSkills(workspace).size(), 1);

    ada->setDiscoverability(shared, true);
    QCOMPARE(readWorkspaceManifest(workspaceFolder)->activities[0].message,
             QString("Ada Lovelace made Code Review discoverable."));
    QCOMPARE(ben->loadWorkspaceSkills(workspace).size(), 1);

    // A package without metadata cannot change its discoverability.
    QVERIFY(QFile::remove(onlyPackage() + "/.vesk-skill.json"));
    // The message is the raw file error with its path, not the decode wrapper used for unreadable
    // metadata.
    QCOMPARE(thrownMessage([&] { ada->setDiscoverability(shared, false); }),
             onlyPackage() + "/.vesk-skill.json: No such file or directory");
}

// Parent-folder traversal, an absolute path, a nested path, an empty slug and capital letters must
// all be refused.
void TestWorkspaceStore::unsafeSlugIsRefused_data() {
    QTest::addColumn<QString>("slug");
    QTest::newRow("parent folder") << "../escape";
    QTest::newRow("two levels up") << "../../escape";
    QTest::newRow("absolute") << "ABSOLUTE";
    QTest::newRow("nested") << "code/review";
    QTest::newRow("empty") << "";
    QTest::newRow("capitals") << "Code-Review";
}

// A teammate's metadata names the install folder; anything but one plain name is refused
// before anything is written.
void TestWorkspaceStore::unsafeSlugIsRefused() {
    QFETCH(QString, slug);
    // For the absolute row, the path is built at run time under the test root, so any write there
    // would show in the tree comparison.
    if (slug == "ABSOLUTE")
        slug = env->path("outside/escape");
    const SkillBinding published = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    WorkspaceSkillMetadata metadata = *readSkillMetadata(onlyPackage());
    metadata.slug = slug;
    writeSkillMetadata(metadata, onlyPackage());
    const WorkspaceSkill shared = sharedSkill(*ben, published.workspaceSkillID);
    const SkillRoot root = makeRoot(env->path("ben/codex"), SkillRootKind::codexSkills);
    QVERIFY(QDir().mkpath(root.path));
    // The whole test root is snapshotted, so a write that escaped the skill root would also be
    // caught.
    const QStringList before = treeOf(env->root());

    QCOMPARE(thrownMessage([&] { ben->installWorkspaceSkill(shared, root); }),
             unsafeSlugText(slug));
    QCOMPARE(treeOf(env->root()), before);
    // Applying without a binding is refused with the same message; a local skill is created only
    // to pass to it.
    const LocalSkill local = localSkill(Fixtures::makeSkill(root.path + "/mine", "Mine"));
    const QStringList withLocal = treeOf(env->root());
    QCOMPARE(thrownMessage([&] { ben->applyWorkspaceUpdate(shared, local, root, std::nullopt); }),
             unsafeSlugText(slug));
    QCOMPARE(treeOf(env->root()), withLocal);
    // No path containing "escape" appears anywhere.
    QVERIFY(withLocal.filter("escape").isEmpty());
}

void TestWorkspaceStore::packageIDPrefixKeepsOnlyPlainCharacters() {
    // The first 8 characters of "../evil/../.." are "../evil/". Only the plain characters "evil"
    // are kept for the folder suffix, while the metadata keeps the full ID.
    const SkillBinding binding = Fixtures::skillBinding("../evil/../..", adaSkill().containerPath);
    ada->publishSkill(adaSkill(), binding, workspace);
    QCOMPARE(onlyPackage(), workspaceFolder + "/skills/code-review--evil");
    QCOMPARE(readSkillMetadata(onlyPackage())->workspaceSkillID, QString("../evil/../.."));
    // Nothing appears beside the workspace folder, so the ID's ".." segments never became path
    // steps.
    QCOMPARE(QDir(env->path("shared")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"Platform"});
}

void TestWorkspaceStore::linksLeadingOutOfATreeAreNeverFollowed() {
    const QString secret = env->path("private/id_rsa");
    Fixtures::writeFile(secret, "PRIVATE KEY");

    // Publishing leaves out a link that leads out of the skill, and keeps one inside it.
    LocalSkill skill = adaSkill();
    // A link to a file outside the skill is left out with a warning. A relative link inside the
    // skill is kept as a link with the same stored target.
    Fixtures::makeLink(secret, skill.containerPath + "/notes");
    createSymbolicLink(skill.containerPath + "/run", "scripts/run.sh");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Left the link notes of .* out of the copy"));
    const SkillBinding published = ada->publishSkill(skill, std::nullopt, workspace);
    const QString package = onlyPackage();
    QVERIFY(!isSymbolicLink(package + "/notes") && !QFileInfo::exists(package + "/notes"));
    QCOMPARE(Fixtures::storedLink(package + "/run"), QString("scripts/run.sh"));

    // A teammate's links inside the package are neither read nor installed.
    Fixtures::makeLink(secret, package + "/key.txt");
    const QString linkedPackage = workspaceFolder + "/skills/linked";
    Fixtures::writeFile(env->path("private/skill/SKILL.md"),
                        Fixtures::skillDocument("Private", "Never listed"));
    // A package whose document is a link and a skills entry that is itself a folder link are both
    // left out. The made-up package, whose metadata file is a link to copied metadata, is listed
    // by its folder name, so its linked metadata was not used.
    Fixtures::makeLink(env->path("private/skill/SKILL.md"), linkedPackage + "/SKILL.md");
    Fixtures::makeLink(env->path("private/skill"), workspaceFolder + "/skills/folder-link");
    const QString madeUp = workspaceFolder + "/skills/made-up";
    Fixtures::makeSkill(madeUp, "Made Up");
    Fixtures::writeFile(env->path("private/metadata.json"),
                        Fixtures::readFile(package + "/.vesk-skill.json"));
    Fixtures::makeLink(env->path("private/metadata.json"), madeUp + "/.vesk-skill.json");

    QStringList ids;
    for (const WorkspaceSkill& loaded : ben->loadWorkspaceSkills(workspace))
        ids.append(loaded.id());
    QCOMPARE(ids, QStringList({published.workspaceSkillID, "made-up"}));

    const WorkspaceSkill shared = sharedSkill(*ben, published.workspaceSkillID);
    const SkillRoot codex = makeRoot(env->path("ben/codex"), SkillRootKind::codexSkills);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Left the link key.txt of .* out of the copy"));
    // The install leaves the outward link out with a warning and keeps the internal link.
    ben->installWorkspaceSkill(shared, codex);
    QVERIFY(!isSymbolicLink(codex.path + "/code-review/key.txt"));
    QCOMPARE(Fixtures::storedLink(codex.path + "/code-review/run"), QString("scripts/run.sh"));

    // A "skills" folder that is a link is not walked.
    QVERIFY(QDir(workspaceFolder).rename("skills", "real-skills"));
    // When the skills folder is itself a link to the real folder, no packages are found.
    Fixtures::makeLink(workspaceFolder + "/real-skills", workspaceFolder + "/skills");
    QVERIFY(ben->loadWorkspaceSkills(workspace).isEmpty());
    // The outside file is never changed through any link.
    QCOMPARE(Fixtures::readFile(secret), QByteArray("PRIVATE KEY"));
}

// A path too long for the place the copy is built fails the copy after part of it was made.
static void addDeepFile(const QString& folder, qsizetype length) {
    // The path grows in 190-character components, each shorter than a full name, until it is
    // within 200 of length. With a length of 4000 it stops after at least 3800 characters.
    QString path = folder + "/deep";
    while (path.size() + 200 < length)
        path += '/' + QString(190, 'd');
    Fixtures::writeFile(path + "/f.txt", "deep");
}

void TestWorkspaceStore::failedPublishLeavesTheOldPackageWhole() {
    // The workspace lies deeper than the skill, so the skill's deepest file fits the path
    // limit where it is but not where the package is built.
    workspaceFolder = env->path(QString(200, 'w') + '/' + QString(200, 'v') + "/Platform");
    // Connecting to the deep folder replaces init's workspace for this test.
    workspace = ada->connectWorkspace(workspaceFolder);
    const LocalSkill skill = adaSkill();
    const SkillBinding binding = ada->publishSkill(skill, std::nullopt, workspace);
    const QString package = onlyPackage();
    const QStringList before = treeOf(package);
    const QByteArray document = Fixtures::readFile(package + "/SKILL.md");

    Fixtures::writeFile(skill.containerPath + "/SKILL.md",
                        Fixtures::skillDocument("Code Review", "Second thoughts"));
    // This file is named to sort before "deep", so the copy has written part of the new package
    // before it fails.
    Fixtures::writeFile(skill.containerPath + "/a-first.txt", "copied before the failure");
    addDeepFile(skill.containerPath, 4000);
    const QString failure = thrownMessage(
        [&] { ada->publishSkill(localSkill(skill.containerPath), binding, workspace); });
    QVERIFY2(failure.contains("File name too long"), qPrintable(failure));

    // The old package keeps its tree, its document and revision 1, and no hidden build folder
    // remains in skills.
    QCOMPARE(treeOf(package), before);
    QCOMPARE(Fixtures::readFile(package + "/SKILL.md"), document);
    QCOMPARE(readSkillMetadata(package)->revision, qint64(1));
    QVERIFY(hiddenNames(workspaceFolder + "/skills").isEmpty());
}

void TestWorkspaceStore::failedInstallLeavesTheOldCopyWhole() {
    const SkillBinding published = ada->publishSkill(adaSkill(), std::nullopt, workspace);
    // The root sits more than 400 characters deep, so the grown package fits where it lies but not
    // in the copy's place.
    const SkillRoot root =
        makeRoot(env->path(QString(200, 'r') + '/' + QString(200, 's') + "/codex"),
                 SkillRootKind::codexSkills);
    ben->installWorkspaceSkill(sharedSkill(*ben, published.workspaceSkillID), root);
    const QString copy = root.path + "/code-review";
    const QStringList before = treeOf(copy);

    // Adding files straight into the package grows what the next install copies.
    Fixtures::writeFile(onlyPackage() + "/a-first.txt", "copied before the failure");
    addDeepFile(onlyPackage(), 4000);
    const WorkspaceSkill grown = sharedSkill(*ben, published.workspaceSkillID);
    const QString failure = thrownMessage([&] { ben->installWorkspaceSkill(grown, root); });
    QVERIFY2(failure.contains("File name too long"), qPrintable(failure));
    // The old copy is unchanged, and no hidden build folder is left in the root.
    QCOMPARE(treeOf(copy), before);
    QVERIFY(hiddenNames(root.path).isEmpty());
}

QTEST_GUILESS_MAIN(TestWorkspaceStore)
#include "tst_workspacestore.moc"
