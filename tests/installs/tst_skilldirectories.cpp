/*
 * Exercises the free functions that decide how skill folders are labelled, linked, added, removed
 * and refused, using roots built by `makeRoot`. `makeRoot` takes a path and kind, plus options
 * given by designated initializers (`.enabled`, `.isAutoDetected`). The data-driven slots pair a
 * `_data` method that adds named rows with a slot of the same name that fetches one row and checks
 * one call. The other slots build their inputs inline. No slot depends on another: only
 * `manuallyAddedRoot` touches the disk, through its own `TestEnvironment`.
 */
#include "installs/SkillDirectories.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using Fixtures::makeRoot;

namespace {

// Keeps list order and each path exactly as stored, so comparing the result checks which roots
// were picked, their order, and that no path was normalized on the way out.
QStringList pathsOf(const QList<SkillRoot>& roots) {
    QStringList paths;
    for (const SkillRoot& root : roots)
        paths.append(root.path);
    return paths;
}

} // namespace

class TestSkillDirectories : public QObject {
    Q_OBJECT

private slots:
    void locationDescription_data();
    void locationDescription();
    void locationLabels();
    void newSkillsAreLinkedOnlyIntoToolAndUserDirectories();
    void manuallyAddedRoot_data();
    void manuallyAddedRoot();
    void removingTurnsOffWhatDiscoveryWouldBringBack();
    void refusedSkillDirectories_data();
    void refusedSkillDirectories();
};

// Containment is by whole path components and is case-sensitive. So "skills-old" does not match
// although it shares the string prefix, and ".Codex" does not match ".codex". A root written with
// "." and ".." still matches the tidy path, yet the description repeats the queried path as given.
// The first containing root in list order wins even when a later one is deeper. A disabled root
// still lends its label. With no containing root the path comes back bare.
void TestSkillDirectories::locationDescription_data() {
    QTest::addColumn<QList<SkillRoot>>("roots");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");

    const QList<SkillRoot> codex{makeRoot("/u/.codex/skills", SkillRootKind::codexSkills)};
    QTest::newRow("inside") << codex << "/u/.codex/skills/pdf"
                            << "Codex: /u/.codex/skills/pdf";
    QTest::newRow("the root itself") << codex << "/u/.codex/skills"
                                     << "Codex: /u/.codex/skills";
    QTest::newRow("a sibling sharing the prefix") << codex << "/u/.codex/skills-old/pdf"
                                                  << "/u/.codex/skills-old/pdf";
    QTest::newRow("case differs") << codex << "/u/.Codex/skills/pdf"
                                  << "/u/.Codex/skills/pdf";
    QTest::newRow("root spelled with dot components")
        << QList<SkillRoot>{makeRoot("/u/./.codex/x/../skills", SkillRootKind::codexSkills)}
        << "/u/.codex/skills/pdf"
        << "Codex: /u/.codex/skills/pdf";
    QTest::newRow("first in list order")
        << QList<SkillRoot>{makeRoot("/u/work", SkillRootKind::generic),
                            makeRoot("/u/work/.claude/skills", SkillRootKind::claudeSkills)}
        << "/u/work/.claude/skills/pdf"
        << "Generic Directory: /u/work/.claude/skills/pdf";
    QTest::newRow("disabled root")
        << QList<SkillRoot>{makeRoot("/u/.cursor/skills", SkillRootKind::cursorSkills,
                                     {.enabled = false})}
        << "/u/.cursor/skills/pdf"
        << "Cursor: /u/.cursor/skills/pdf";
    QTest::newRow("no roots") << QList<SkillRoot>() << "/u/pdf"
                              << "/u/pdf";
}

void TestSkillDirectories::locationDescription() {
    QFETCH(QList<SkillRoot>, roots);
    QFETCH(QString, path);
    QFETCH(QString, description);
    // The global-scope qualifier is needed because this slot has the same name as the function
    // under test.
    QCOMPARE(::locationDescription(path, roots), description);
}

void TestSkillDirectories::locationLabels() {
    QStringList labels;
    // Walks the kinds in the order `enumValues` yields them. The expected list has two equal
    // adjacent entries, so two kinds share one label and a label does not identify a kind.
    for (SkillRootKind kind : enumValues<SkillRootKind>())
        labels.append(locationLabel(kind));
    QCOMPARE(labels, QStringList({"Vesk Managed", "Codex", "Claude", "Claude", "Cursor",
                                  "Generic Directory"}));
}

// Discovery is built for home "/u". The managed library, the versioned plugin cache under
// ".codex", the auto-detected generic folder and the commands folder are left out. Tool skill
// folders at their home locations are kept, even when spelled with "./" and a trailing slash.
// Every user-added root is kept whatever its kind, including a codexSkills root outside home. The
// result keeps input order and the original spelling.
void TestSkillDirectories::newSkillsAreLinkedOnlyIntoToolAndUserDirectories() {
    const RootDiscoveryService discovery("/u");
    const QList<SkillRoot> roots{
        makeRoot("/u/.vesk/skills", SkillRootKind::veskManaged),
        makeRoot("/u/.codex/skills", SkillRootKind::codexSkills),
        makeRoot("/u/.codex/plugins/cache/market/linter/1.0/skills", SkillRootKind::codexSkills),
        makeRoot("/u/./.claude/skills/", SkillRootKind::claudeSkills),
        makeRoot("/u/.cursor/skills", SkillRootKind::cursorSkills),
        makeRoot("/u/team/skills", SkillRootKind::generic, {.isAutoDetected = false}),
        makeRoot("/u/other/.codex/skills", SkillRootKind::codexSkills, {.isAutoDetected = false}),
        makeRoot("/u/found/skills", SkillRootKind::generic),
        makeRoot("/u/.claude/commands", SkillRootKind::claudeCommands),
    };
    QCOMPARE(pathsOf(managedSkillLinkRoots(roots, discovery)),
             QStringList({"/u/.codex/skills", "/u/./.claude/skills/", "/u/.cursor/skills",
                          "/u/team/skills", "/u/other/.codex/skills"}));
}

// Only the plain folder gets the "Manually added" note. Folders whose path ends like the commands
// folder or the managed library are given those kinds and no note, so the kind is derived from the
// path itself.
void TestSkillDirectories::manuallyAddedRoot_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<SkillRootKind>("kind");
    QTest::addColumn<std::optional<QString>>("note");

    QTest::newRow("generic folder")
        << "notes" << SkillRootKind::generic << std::optional<QString>("Manually added");
    QTest::newRow("legacy commands")
        << ".claude/commands" << SkillRootKind::claudeCommands << std::optional<QString>();
    QTest::newRow("managed library")
        << ".vesk/skills" << SkillRootKind::veskManaged << std::optional<QString>();
}

void TestSkillDirectories::manuallyAddedRoot() {
    QFETCH(QString, relative);
    QFETCH(SkillRootKind, kind);
    QFETCH(std::optional<QString>, note);
    TestEnvironment env;
    const QString path = env.path(relative);
    // The folder must exist before the call: the writable check below depends on it, and a
    // nonexistent child is checked as not writable at the end.
    QVERIFY(QDir().mkpath(path));

    const SkillRoot root = ::manuallyAddedRoot(path);

    // A fresh root gets a non-null id, is user-added and enabled, and has never been scanned and
    // carries no scan error.
    QVERIFY(!root.id.isNull());
    QCOMPARE(root.name, QFileInfo(path).fileName());
    QCOMPARE(root.path, path);
    QCOMPARE(toString(root.kind), toString(kind));
    QVERIFY(!root.isAutoDetected);
    QVERIFY(root.enabled);
    QCOMPARE(root.note, note);
    QVERIFY(root.isWritable);
    QVERIFY(!root.lastScannedAt && !root.scanError);
    QVERIFY(!::manuallyAddedRoot(path + "/missing").isWritable);
}

// Removing an auto-detected root keeps it in place with `enabled` false, so the next discovery
// pass finds it already listed rather than adding it back. A user-added root is dropped outright,
// and an unknown id leaves the list equal to the input.
void TestSkillDirectories::removingTurnsOffWhatDiscoveryWouldBringBack() {
    const SkillRoot detected = makeRoot("/u/.codex/skills", SkillRootKind::codexSkills);
    const SkillRoot added =
        makeRoot("/u/team/skills", SkillRootKind::generic, {.isAutoDetected = false});
    const SkillRoot other = makeRoot("/u/.claude/skills", SkillRootKind::claudeSkills);
    const QList<SkillRoot> roots{detected, added, other};

    SkillRoot disabled = detected;
    disabled.enabled = false;
    QCOMPARE(rootsAfterRemoving(roots, detected.id), QList<SkillRoot>({disabled, added, other}));
    QCOMPARE(rootsAfterRemoving(roots, added.id), QList<SkillRoot>({detected, other}));
    QCOMPARE(rootsAfterRemoving(roots, QUuid::createUuid()), roots);

    // A folder the user added stays recorded as one Vesk linked into, once; a listed one and
    // the legacy command folder, which takes no links, are not recorded.
    const SkillRoot commands =
        makeRoot("/u/old/commands", SkillRootKind::claudeCommands, {.isAutoDetected = false});
    // Removing the user-added root appends its path after the existing record. When the record
    // already holds it with a trailing slash, nothing is appended, so the check ignores that
    // slash. Removing an auto-detected root, or a user-added commands root, leaves the record as
    // it was.
    const QStringList recorded{"/u/gone"};
    QCOMPARE(removedLinkFoldersAfterRemoving(roots, added.id, recorded),
             (QStringList{"/u/gone", "/u/team/skills"}));
    QCOMPARE(removedLinkFoldersAfterRemoving(roots, added.id, {"/u/team/skills/"}),
             QStringList{"/u/team/skills/"});
    QCOMPARE(removedLinkFoldersAfterRemoving(roots, detected.id, recorded), recorded);
    QCOMPARE(removedLinkFoldersAfterRemoving({commands}, commands.id, recorded), recorded);
}

void TestSkillDirectories::refusedSkillDirectories_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("refusal"); // empty: the folder may be added

    // Builds the expected refusal sentence from the relation phrase, so each refused row states
    // only how the folder relates to the protected place.
    const auto refusal = [](const char* relation) {
        return QStringLiteral("That folder %1, so it cannot be added as a skill directory.")
            .arg(QLatin1StringView(relation));
    };
    // Allowed rows show the checks compare whole components: "/u2", "/u/.vesk-skills" and
    // "Vesk-old" share a string prefix with a protected path but are not inside it or above it. A
    // folder beside the library is allowed too.
    QTest::newRow("a folder in home") << "/u/notes" << QString();
    QTest::newRow("a folder elsewhere") << "/srv/skills" << QString();
    QTest::newRow("a sibling sharing home's name") << "/u2" << QString();
    QTest::newRow("beside the managed library") << "/u/.vesk/notes" << QString();
    QTest::newRow("a sibling sharing the library's name") << "/u/.vesk-skills" << QString();
    QTest::newRow("another application's data") << "/u/.local/share/Other" << QString();
    QTest::newRow("a sibling sharing the data folder's name")
        << "/u/.local/share/Vesk-old" << QString();

    // Each refused folder is one of: the home itself, an ancestor of it ("/"), a data folder,
    // something inside or above one, or the managed library (current or legacy) and what lies
    // inside or above it. The legacy library under "/u/.trellik" is refused although the call
    // never passes that path, so library locations are worked out from the home argument.
    QTest::newRow("home") << "/u" << refusal("is your home folder");
    QTest::newRow("the file system's root") << "/" << refusal("holds your home folder");
    QTest::newRow("data folder") << "/u/.local/share/Vesk" << refusal("is Vesk's data folder");
    QTest::newRow("inside the legacy data folder")
        << "/u/.local/share/Trellik/GitRepositories" << refusal("is inside Vesk's data folder");
    QTest::newRow("above the data folder") << "/u/.local" << refusal("holds Vesk's data folder");
    QTest::newRow("managed library")
        << "/u/.vesk/skills" << refusal("is Vesk's managed skill library");
    QTest::newRow("inside the legacy managed library")
        << "/u/.trellik/skills/pdf" << refusal("is inside Vesk's managed skill library");
    QTest::newRow("above the legacy managed library")
        << "/u/.trellik" << refusal("holds Vesk's managed skill library");
}

void TestSkillDirectories::refusedSkillDirectories() {
    QFETCH(QString, folder);
    QFETCH(QString, refusal);
    // Home is "/u" and both the current and legacy data folders are passed. An allowed folder
    // yields no value, mapped to an empty string to match the empty refusal column.
    QCOMPARE(
        skillDirectoryRefusal(folder, "/u", {"/u/.local/share/Vesk", "/u/.local/share/Trellik"})
            .value_or(QString()),
        refusal);
}

QTEST_GUILESS_MAIN(TestSkillDirectories)
#include "tst_skilldirectories.moc"
