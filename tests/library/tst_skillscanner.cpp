/*
 * Exercises the skill scanner against real folders built in a temporary environment. Each test
 * lays out skill folders, legacy command files, links, pipes or bad bytes with the fixture
 * helpers, then calls one of the scanner's entry points (scan, scanDirectorySkills,
 * scanLegacyCommands, supportingFiles, linkedTool, shouldPrefer) and checks the records and
 * per-root error strings it returns. The full scan merges records that several roots reach, sorts
 * them by name with a collator, and can reuse an earlier scan's records. Several tests run it both
 * on a thread pool and on a single thread and require identical output. Root discovery is used
 * only to build the roots of the home-folder test.
 */
#include "library/FileHelpers.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillScanner.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/TestEnvironment.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Fixtures::englishCollator;
using Fixtures::makeRoot;

// Linear search by id. The returned pointer points into the list, so it stays valid only while
// that list lives unchanged; it is nullptr when no record has the id.
const LocalSkill* findSkill(const QList<LocalSkill>& skills, const QString& id) {
    const auto found = std::find_if(skills.begin(), skills.end(),
                                    [&](const LocalSkill& skill) { return skill.id == id; });
    return found == skills.end() ? nullptr : &*found;
}

// Keeps the result's order, so comparing against a literal list checks both which skills were
// found and the scanner's sort.
QStringList names(const QList<LocalSkill>& skills) {
    QStringList result;
    for (const LocalSkill& skill : skills)
        result.append(skill.name);
    return result;
}

// Well-formed frontmatter followed by a body the scanner rejects; every test that writes it
// expects the "not valid UTF-8 text" error for that document.
const QByteArray kInvalidUtf8("---\nname: broken\n---\nBad byte: \xC3\x28\n");

// A readable skill named "good": a command file, or a skill folder.
void makeGoodSkill(const QString& root, bool legacyCommand) {
    // The command form is a bare .md file directly in the root, for claudeCommands roots; the
    // folder form is a directory holding SKILL.md, for directory roots.
    if (legacyCommand)
        Fixtures::writeFile(root + "/good.md", "---\nname: good\n---\n");
    else
        Fixtures::makeSkill(root + "/good", "good");
}

// Writes a file at a path given as bytes, which need not be valid UTF-8; creates the folder
// that holds it when `folder` is set.
void writeRawFile(const QByteArray& path, const QByteArray& bytes, bool makeFolder) {
    // mkdir creates only the last folder, so its parent (the root) must already exist; callers run
    // makeGoodSkill first for that reason. Raw POSIX calls keep the bytes of the name exactly as
    // given, with no QString round trip.
    if (makeFolder)
        QVERIFY(::mkdir(path.left(path.lastIndexOf('/')).constData(), 0755) == 0);
    QFile file;
    // O_EXCL makes the open fail if the path already exists, so a helper call can never overwrite
    // an earlier fixture.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // With AutoCloseHandle the QFile takes over the descriptor and closes it when it goes out of
    // scope.
    QVERIFY(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    // A short write would leave a truncated document, so the full byte count is required.
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Qt Test runs each private slot as one test; a slot ending in _data supplies the rows that the
// same-named slot reads with QFETCH.
class TestSkillScanner : public QObject {
    Q_OBJECT

private slots:
    void fixtureHome();
    void nameSlugAndSummary_data();
    void nameSlugAndSummary();
    void documentFacts();
    void bodyChangesLeaveTheTextAlone();
    void documentNameIsCaseSensitive();
    void rootThatIsASkillFolder();
    void nestedSkills();
    void supportingFiles();
    void refreshListsSupportingFilesAgain();
    void legacyCommands();
    void oneBadDocumentKeepsTheRest_data();
    void oneBadDocumentKeepsTheRest();
    void pipeIsTheDocumentsError_data();
    void pipeIsTheDocumentsError();
    void undecodableNameIsReported_data();
    void undecodableNameIsReported();
    void disabledAndMissingRoots();
    void linkedTool();
    void linkedToolThroughLinkedFolders();
    void shouldPrefer_data();
    void shouldPrefer();
    void mergeKeepsPreferredRecord();
    void sortsByNameInLocale();
    void parallelScanEqualsSingleThreaded();
    void linkedDocumentsKeptInsideRoot();
    void largeParallelSortIsStable();
    void earlierSkillsLendUnchangedText();
};

// Builds a home with the managed library and tool folders, discovers its roots, adds a user root,
// and checks the whole merged scan.
void TestSkillScanner::fixtureHome() {
    TestEnvironment environment;
    const QString home = environment.home();
    // The library below home is the managed root, which discovery lists first as "Vesk Managed".
    const QString library = home + "/.vesk/skills";
    // Only notes, scripts and scripts/run.sh appear in the expected list, so dot-named entries are
    // left out. The notes folder is still listed even though its only file is dot-named.
    Fixtures::makeSkill(library + "/review", "review", "Reviews code",
                        {{"scripts/run.sh", "echo run\n"},
                         {".vesk-install.json", "{}"},
                         {".hidden", "x"},
                         {"notes/.trellik-install.json", "{}"}});
    Fixtures::makeSkill(library + "/plain", "plain", "Nobody links to it");
    // A link of the same name in the Claude skills folder is what gives review the claude tool
    // below.
    Fixtures::makeLink(library + "/review", home + "/.claude/skills/review");
    // This Codex entry named review dangles, so it adds no second review and no codex tool.
    Fixtures::makeLink(home + "/nowhere", home + "/.codex/skills/review");
    Fixtures::makeSkill(home + "/.codex/skills/codex-only", "codex-only");
    // A command without frontmatter: its name comes from the file name, its summary stays empty
    // and it carries the legacy warning.
    Fixtures::writeFile(home + "/.claude/commands/deploy.md", "Deploy the app\n");
    const QString plugin = home + "/.codex/plugins/cache/openai/build-ios-apps";
    Fixtures::makeSkill(plugin + "/1.0.0/skills/old-swift", "old-swift");
    Fixtures::makeSkill(plugin + "/2.0.0/skills/swift", "swift");
    // Backdating the 1.0.0 skills folder makes 2.0.0 the newer version; discovery is expected to
    // give 2.0.0's skills folder as the plugin root, so old-swift is never scanned.
    std::filesystem::last_write_time(QFile::encodeName(plugin + "/1.0.0/skills").toStdString(),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(24));
    Fixtures::makeSkill(home + "/.cursor/skills/good", "good");
    // The one broken document in the home; its error is filed under the Cursor root, roots[4].
    Fixtures::writeFile(home + "/.cursor/skills/bad/SKILL.md", kInvalidUtf8);
    // A directory the user added that reaches the managed library through a link.
    Fixtures::makeLink(library, environment.root() + "/shared");

    // Discovery order fixes the indices used below: 0 managed, 3 the Claude commands, 4 Cursor,
    // last the plugin.
    QList<SkillRoot> roots = RootDiscoveryService(home).discoverRoots();
    QStringList rootNames;
    for (const SkillRoot& root : roots)
        rootNames.append(root.name);
    QCOMPARE(rootNames, QStringList({"Vesk Managed", "skills", "skills", "commands", "skills",
                                     "Codex Plugin: Build iOS Apps"}));
    QCOMPARE(roots[3].note, QStringLiteral("Legacy import-only directory"));
    QCOMPARE(roots.last().path, plugin + "/2.0.0/skills");
    // A user-added root that reaches the library through a link, so every managed skill is seen
    // twice. The merge must still report each skill once and keep the managed record, as the
    // rootID check below shows.
    const SkillRoot shared = makeRoot(environment.root() + "/shared", SkillRootKind::generic,
                                      {.isAutoDetected = false, .name = "shared"});
    roots.append(shared);

    const SkillScanResult result = SkillScanner(home).scan(roots);
    // Sorted by name. old-swift is absent because its version is not a root, and bad is absent
    // because its document failed.
    QCOMPARE(names(result.skills),
             QStringList({"codex-only", "deploy", "good", "plain", "review", "swift"}));

    const LocalSkill* review = findSkill(result.skills, library + "/review");
    QVERIFY(review);
    QCOMPARE(toString(review->tool), toString(ToolKind::claude));
    // The shared root reaches the same folder, but the record kept is the managed root's.
    QCOMPARE(review->rootID, roots[0].id);
    QCOMPARE(review->summary, QStringLiteral("Reviews code"));
    QCOMPARE(review->supportingFiles.toList(), QStringList({"notes", "scripts", "scripts/run.sh"}));
    QCOMPARE(toString(findSkill(result.skills, library + "/plain")->tool),
             toString(ToolKind::generic));
    QCOMPARE(toString(findSkill(result.skills, home + "/.codex/skills/codex-only")->tool),
             toString(ToolKind::codex));
    QCOMPARE(toString(findSkill(result.skills, plugin + "/2.0.0/skills/swift")->tool),
             toString(ToolKind::codex));
    QCOMPARE(toString(findSkill(result.skills, home + "/.cursor/skills/good")->tool),
             toString(ToolKind::cursor));

    const LocalSkill* deploy = findSkill(result.skills, home + "/.claude/commands/deploy.md");
    QVERIFY(deploy);
    QCOMPARE(toString(deploy->tool), toString(ToolKind::claude));
    QCOMPARE(deploy->parseWarnings, QStringList{"Legacy Claude command"});
    QCOMPARE(deploy->summary, QString());
    QVERIFY(!deploy->isDirectoryBased);

    // Exactly one error over all roots: the dangling Codex link and the unscanned plugin version
    // add none.
    QCOMPARE(result.errors.size(), 1);
    QCOMPARE(result.errors.value(roots[4].id),
             home + "/.cursor/skills/bad/SKILL.md: The file is not valid UTF-8 text.");
}

// Each row is one SKILL.md text with the name, slug and summary expected from a folder called
// "Folder Name".
void TestSkillScanner::nameSlugAndSummary_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("summary");

    // The slug lowercases the name and turns the space into a hyphen: "My Skill" becomes
    // "my-skill".
    QTest::newRow("frontmatter name")
        << QByteArray("---\nname: My Skill\ndescription: Does X\n---\n") << "My Skill"
        << "my-skill"
        << "Does X";
    // Quotes are removed, so the colon stays in the name. For the slug, the colon and space give
    // one hyphen: "Q: A" becomes "q-a".
    QTest::newRow("quoted name") << QByteArray("---\nname: \"Q: A\"\n---\n") << "Q: A"
                                 << "q-a"
                                 << "";
    // A name key that is present but blank shows the folder name, yet its slug is
    // "untitled-skill", not the "folder-name" of the row with no key.
    QTest::newRow("blank name") << QByteArray("---\nname:   \ndescription:  \n---\n")
                                << "Folder Name"
                                << "untitled-skill"
                                << "";
    // With no name key, both the name and the slug come from the folder: "Folder Name" becomes
    // "folder-name".
    QTest::newRow("no name") << QByteArray("---\ndescription: d\n---\n") << "Folder Name"
                             << "folder-name"
                             << "d";
    // Without frontmatter the body never becomes the summary, which stays empty.
    QTest::newRow("no frontmatter") << QByteArray("# Just a body\n") << "Folder Name"
                                    << "folder-name"
                                    << "";
    // A folded block scalar joins its lines with one space and drops the final newline, giving
    // "Use when: the user asks.".
    QTest::newRow("block scalar description")
        << QByteArray("---\nname: n\ndescription: >-\n  Use when: the user\n  asks.\n---\n") << "n"
        << "n"
        << "Use when: the user asks.";
}

// scanDirectorySkills scans one root without the merge or sort of scan, so a single folder yields
// exactly one record.
void TestSkillScanner::nameSlugAndSummary() {
    QFETCH(QByteArray, document);
    QFETCH(QString, name);
    QFETCH(QString, slug);
    QFETCH(QString, summary);
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    Fixtures::writeFile(root + "/Folder Name/SKILL.md", document);

    const RootScanResult result = SkillScanner(environment.home())
                                      .scanDirectorySkills(makeRoot(root, SkillRootKind::generic));
    QCOMPARE(result.skills.size(), 1);
    QCOMPARE(result.skills[0].name, name);
    QCOMPARE(result.skills[0].slug, slug);
    QCOMPARE(result.skills[0].summary, summary);
}

// Checks every field a directory skill gets from one document written with a byte-order mark and
// CRLF line ends.
void TestSkillScanner::documentFacts() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    // A byte-order mark does not hide the frontmatter.
    const QByteArray text = "\xEF\xBB\xBF---\r\nname: bom\r\ndescription: d\r\n---\r\nBody\r\n";
    Fixtures::writeFile(root + "/bom/SKILL.md", text);

    const SkillRoot skillRoot = makeRoot(root, SkillRootKind::codexSkills);
    const RootScanResult result = SkillScanner(environment.home()).scanDirectorySkills(skillRoot);
    QCOMPARE(result.skills.size(), 1);
    const LocalSkill& skill = result.skills[0];
    // For a directory skill, id and containerPath are the folder, while documentPath is the
    // SKILL.md inside it.
    QCOMPARE(skill.id, root + "/bom");
    QCOMPARE(skill.containerPath, root + "/bom");
    QCOMPARE(skill.documentPath, root + "/bom/SKILL.md");
    QCOMPARE(skill.rootID, skillRoot.id);
    QCOMPARE(toString(skill.rootKind), toString(SkillRootKind::codexSkills));
    // rawContent is the text after the first three bytes, with its CRLFs still in place.
    QCOMPARE(skill.rawContent, QString::fromUtf8(text.mid(3)));
    // The hash is taken over the decoded rawContent string, not over the file's bytes.
    QCOMPARE(skill.contentHash, sha256Hex(skill.rawContent));
    // The body's line end is normalized: "Body\r\n" becomes "Body\n".
    QCOMPARE(skill.body, QStringLiteral("Body\n"));
    // Values are stored without the trailing CR of each line.
    QCOMPARE(skill.frontmatter, (FrontmatterMap{{"name", "bom"}, {"description", "d"}}));
    // The date is read from the document file, not the folder, and the scan must find one.
    QCOMPARE(skill.lastModifiedAt, contentModificationDate(skill.documentPath));
    QVERIFY(skill.lastModifiedAt);
    QVERIFY(skill.parseWarnings.isEmpty());
    QVERIFY(skill.isDirectoryBased);
}

// Edits the body a scan returns and checks that the text it was cut from is unaffected, both while
// they share memory and after the body is left alone.
void TestSkillScanner::bodyChangesLeaveTheTextAlone() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    const QString text = QStringLiteral("---\nname: shared\n---\nBody text\n");
    Fixtures::writeFile(root + "/shared/SKILL.md", text.toUtf8());
    RootScanResult result = SkillScanner(environment.home())
                                .scanDirectorySkills(makeRoot(root, SkillRootKind::generic));
    QCOMPARE(result.skills.size(), 1);
    LocalSkill& skill = result.skills[0];

    // The body is held within the text's memory; writing to either must not show in the other,
    // nor write past the body once it alone holds that memory.
    skill.body.append(QStringLiteral(" and more"));
    // Prepending after appending makes the copy grow at both ends of the shared storage.
    skill.body.prepend(u'>');
    QCOMPARE(skill.body, QStringLiteral(">Body text\n and more"));
    // rawContent still equals the file's text after both edits to the body.
    QCOMPARE(skill.rawContent, text);
    // The copy and then the reset of the record leave this string as the only holder of the body's
    // memory.
    QString body = result.skills[0].body;
    skill = LocalSkill();
    body.append(u'!');
    QCOMPARE(body, QStringLiteral(">Body text\n and more!"));

    // A fresh scan, whose result is dropped whole, so alone becomes the sole holder of memory it
    // was sliced from.
    result = SkillScanner(environment.home())
                 .scanDirectorySkills(makeRoot(root, SkillRootKind::generic));
    QString alone = result.skills[0].body;
    result = RootScanResult();
    alone.append(QStringLiteral(" appended"));
    // Writing in place at index 0 after the append changes only this string: "Body" becomes
    // "body".
    alone[0] = u'b';
    QCOMPARE(alone, QStringLiteral("body text\n appended"));
    // Reads one unit past the end to require the NUL terminator that utf16() promises, still
    // present after the edits.
    QCOMPARE(QStringView(alone.utf16(), alone.size() + 1).back(), QChar(u'\0'));
}

// Only the exact name SKILL.md marks a skill folder: the lower-case "skill.md" gives neither a
// skill nor an error.
void TestSkillScanner::documentNameIsCaseSensitive() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    Fixtures::writeFile(root + "/lower/skill.md", "---\nname: lower\n---\n");
    Fixtures::makeSkill(root + "/upper", "upper");
    const RootScanResult result = SkillScanner(environment.home())
                                      .scanDirectorySkills(makeRoot(root, SkillRootKind::generic));
    QCOMPARE(names(result.skills), QStringList{"upper"});
}

// When the root folder itself holds SKILL.md, the root is the skill: containerPath is the root,
// and its files are listed relative to it.
void TestSkillScanner::rootThatIsASkillFolder() {
    TestEnvironment environment;
    const QString root =
        Fixtures::makeSkill(environment.root() + "/solo", "solo", "d", {{"reference.md", "r"}});
    const RootScanResult result = SkillScanner(environment.home())
                                      .scanDirectorySkills(makeRoot(root, SkillRootKind::generic));
    QCOMPARE(result.skills.size(), 1);
    QCOMPARE(result.skills[0].containerPath, root);
    QCOMPARE(result.skills[0].supportingFiles.toList(), QStringList{"reference.md"});
}

// An outer skill lists a nested skill's folder and files among its own, but not the nested
// SKILL.md; the inner skill lists only its own files.
void TestSkillScanner::nestedSkills() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    Fixtures::makeSkill(root + "/outer", "outer");
    Fixtures::makeSkill(root + "/outer/inner", "inner", "d", {{"ref.md", "r"}});
    const SkillRoot skillRoot = makeRoot(root, SkillRootKind::generic);
    const RootScanResult result = SkillScanner(environment.home()).scanDirectorySkills(skillRoot);
    QCOMPARE(result.skills.size(), 2);
    QCOMPARE(findSkill(result.skills, root + "/outer")->supportingFiles.toList(),
             QStringList({"inner", "inner/ref.md"}));
    QCOMPARE(findSkill(result.skills, root + "/outer/inner")->supportingFiles.toList(),
             QStringList{"ref.md"});
}

void TestSkillScanner::supportingFiles() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    // U+FF21 sorts before U+1F600 by code point, after it by UTF-16 unit.
    const QString fullWidth = QString::fromUtf8("\xEF\xBC\xA1.txt");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80.txt");
    // makeSkill returns the folder it created, used below as the record id.
    const QString folder = Fixtures::makeSkill(root + "/skill", "skill", "d",
                                               {{".vesk-install.json", "{}"},
                                                {".hidden", "x"},
                                                {".git/config", "x"},
                                                {"notes/todo.md", "t"},
                                                {"notes/.trellik-install.json", "{}"},
                                                {"b.txt", "b"},
                                                {"B.txt", "B"},
                                                {QString::fromUtf8("\xC3\x84.txt"), "A"},
                                                {emoji, "e"},
                                                {fullWidth, "f"},
                                                {"deep/SKILL.md", "not a supporting file"},
                                                {"deep/more/x.sh", "x"}});
    Fixtures::writeFile(environment.root() + "/outside/file.txt", "o");
    // A link to a folder outside the skill: it is listed as "linked" but not entered, so
    // outside/file.txt never appears.
    Fixtures::makeLink(environment.root() + "/outside", folder + "/linked");

    // The order is by code point, not by locale: "B.txt" precedes "b.txt", ASCII names precede the
    // others, and the fullwidth name precedes the emoji. Dot entries, .git included, and any
    // SKILL.md are left out, while deep's other contents stay.
    const QStringList expected{"B.txt",
                               "b.txt",
                               "deep",
                               "deep/more",
                               "deep/more/x.sh",
                               "linked",
                               "notes",
                               "notes/todo.md",
                               QString::fromUtf8("\xC3\x84.txt"),
                               fullWidth,
                               emoji};
    // Static, so no scanner or home is needed to list a folder.
    QCOMPARE(SkillScanner::supportingFiles(folder), expected);
    // Reached through a link, the folder lists the same relative paths.
    Fixtures::makeLink(folder, environment.root() + "/via-link");
    QCOMPARE(SkillScanner::supportingFiles(environment.root() + "/via-link"), expected);

    // The scan gives each skill the same list, the nested skill its own.
    const SkillScanResult result =
        SkillScanner(environment.home()).scan({makeRoot(root, SkillRootKind::generic)});
    // deep/SKILL.md has no frontmatter, so that nested skill takes its folder's name, "deep".
    QCOMPARE(names(result.skills), QStringList({"deep", "skill"}));
    QCOMPARE(findSkill(result.skills, folder)->supportingFiles.toList(), expected);
    QCOMPARE(findSkill(result.skills, folder + "/deep")->supportingFiles.toList(),
             QStringList({"more", "more/x.sh"}));
}

// A refresh lists every folder again: a file added beside an unchanged document shows, and an
// unchanged folder keeps its list.
void TestSkillScanner::refreshListsSupportingFilesAgain() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    Fixtures::makeSkill(root + "/kept", "kept", "d", {{"scripts/run.sh", "r"}});
    Fixtures::makeSkill(root + "/grown", "grown", "d", {{"a.md", "a"}});
    Fixtures::makeSkill(root + "/shrunk", "shrunk", "d", {{"a.md", "a"}, {"b.md", "b"}});
    const QList<SkillRoot> roots{makeRoot(root, SkillRootKind::generic)};
    // The English collator fixes the sort, so indices 0, 1 and 2 below are grown, kept and shrunk.
    const SkillScanner scanner(environment.home(), englishCollator());
    const SkillScanResult earlier = scanner.scan(roots);
    QCOMPARE(names(earlier.skills), QStringList({"grown", "kept", "shrunk"}));

    // "B.md" precedes "a.md" by code point, which is why the new file comes first in grown's list.
    Fixtures::writeFile(root + "/grown/B.md", "b");
    QVERIFY(QFile::remove(root + "/shrunk/b.md"));
    // Passing the earlier records lets the scanner reuse their text, while it lists each folder
    // again.
    const SkillScanResult refreshed = scanner.scan(roots, earlier.skills);
    QCOMPARE(names(refreshed.skills), QStringList({"grown", "kept", "shrunk"}));
    QCOMPARE(refreshed.skills[0].supportingFiles.toList(), QStringList({"B.md", "a.md"}));
    QCOMPARE(refreshed.skills[1].supportingFiles.toList(),
             QStringList({"scripts", "scripts/run.sh"}));
    QCOMPARE(refreshed.skills[2].supportingFiles.toList(), QStringList{"a.md"});
    // The documents themselves are unchanged, so their text is the earlier scan's.
    for (qsizetype i = 0; i < refreshed.skills.size(); ++i)
        QCOMPARE(refreshed.skills[i].rawContent.constData(),
                 earlier.skills[i].rawContent.constData());
    // A refresh with reuse must equal a scan from nothing.
    QVERIFY(refreshed.skills == scanner.scan(roots).skills);
}

// scanLegacyCommands on its own: it picks .md files at any depth, reads optional frontmatter, and
// marks each record as a command.
void TestSkillScanner::legacyCommands() {
    TestEnvironment environment;
    const QString root = environment.root() + "/commands";
    Fixtures::writeFile(root + "/deploy.md", "Deploy it\n");
    // A nested folder and the upper-case .MD extension still count, and the frontmatter name
    // replaces the file name.
    Fixtures::writeFile(root + "/team/Review.MD", "---\nname: Code Review\ndescription: R\n---\nB");
    // The .txt file and the dot-named file are skipped, leaving exactly two commands.
    Fixtures::writeFile(root + "/notes.txt", "not a command");
    Fixtures::writeFile(root + "/.hidden.md", "hidden");

    const SkillRoot commands = makeRoot(root, SkillRootKind::claudeCommands);
    const RootScanResult result = SkillScanner(environment.home()).scanLegacyCommands(commands);
    QVERIFY(!result.error);
    QCOMPARE(result.skills.size(), 2);

    const LocalSkill* deploy = findSkill(result.skills, root + "/deploy.md");
    QVERIFY(deploy);
    // The file name without its extension gives both the name and the slug.
    QCOMPARE(deploy->name, QStringLiteral("deploy"));
    QCOMPARE(deploy->slug, QStringLiteral("deploy"));
    // For a command, container and document are the same file.
    QCOMPARE(deploy->containerPath, root + "/deploy.md");
    QCOMPARE(deploy->documentPath, root + "/deploy.md");
    QCOMPARE(deploy->summary, QString());
    // With no frontmatter, the whole file is the body.
    QCOMPARE(deploy->body, QStringLiteral("Deploy it\n"));
    QCOMPARE(deploy->parseWarnings, QStringList{"Legacy Claude command"});
    QVERIFY(deploy->supportingFiles.isEmpty());
    QVERIFY(!deploy->isDirectoryBased);
    QCOMPARE(toString(deploy->tool), toString(ToolKind::claude));

    const LocalSkill* review = findSkill(result.skills, root + "/team/Review.MD");
    QVERIFY(review);
    QCOMPARE(review->name, QStringLiteral("Code Review"));
    QCOMPARE(review->slug, QStringLiteral("code-review"));
    QCOMPARE(review->summary, QStringLiteral("R"));
}

// A trailing slash marks rows where the bad entry is a folder in place of a document.
void TestSkillScanner::oneBadDocumentKeepsTheRest_data() {
    QTest::addColumn<bool>("legacyCommands");
    QTest::addColumn<QString>("badEntry");
    QTest::addColumn<QString>("failure");
    QTest::newRow("invalid utf-8") << false << "bad/SKILL.md"
                                   << ": The file is not valid UTF-8 text.";
    // A folder named SKILL.md is reported with the operating system's "Is a directory" text.
    QTest::newRow("folder named SKILL.md") << false << "bad/SKILL.md/"
                                           << ": Is a directory";
    QTest::newRow("invalid utf-8 command") << true << "bad.md"
                                           << ": The file is not valid UTF-8 text.";
    QTest::newRow("folder named like a command") << true << "bad.md/"
                                                 << ": Is a directory";
}

void TestSkillScanner::oneBadDocumentKeepsTheRest() {
    QFETCH(bool, legacyCommands);
    QFETCH(QString, badEntry);
    QFETCH(QString, failure);
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    makeGoodSkill(root, legacyCommands);
    const QString bad = root + u'/' + badEntry;
    // Paths ending in a slash become folders; the others get the undecodable document.
    if (bad.endsWith(u'/'))
        QVERIFY(QDir().mkpath(bad));
    else
        Fixtures::writeFile(bad, kInvalidUtf8);

    const SkillRoot skillRoot =
        makeRoot(root, legacyCommands ? SkillRootKind::claudeCommands : SkillRootKind::generic);
    const SkillScanResult result = SkillScanner(environment.home()).scan({skillRoot});
    QCOMPARE(names(result.skills), QStringList{"good"});
    // cleanPath drops the trailing slash, so ".../bad/SKILL.md/" is reported as ".../bad/SKILL.md"
    // followed by the failure text.
    QCOMPARE(result.errors.value(skillRoot.id), QDir::cleanPath(bad) + failure);
}

// A pipe where a document is expected would hold the scan for as long as nothing writes to it;
// it is that document's error instead, wherever the scan opens it.
void TestSkillScanner::pipeIsTheDocumentsError_data() {
    QTest::addColumn<bool>("legacyCommands");
    QTest::addColumn<QString>("pipe");     // below the test's folder
    QTest::addColumn<QString>("document"); // below the root: the pipe, or a link to it

    QTest::newRow("skill folder") << false << "root/bad/SKILL.md"
                                  << "bad/SKILL.md";
    QTest::newRow("root's own document") << false << "root/SKILL.md"
                                         << "SKILL.md";
    // The pipe sits outside the root and is reached through a linked folder, so the scan meets it
    // by following that link.
    QTest::newRow("link to a pipe") << false << "pipe"
                                    << "linked/SKILL.md";
    QTest::newRow("command") << true << "root/bad.md"
                             << "bad.md";
    QTest::newRow("nested command") << true << "root/team/bad.md"
                                    << "team/bad.md";
    // Same as the pipe row above, but for a command file that is itself a link.
    QTest::newRow("command linked to a pipe") << true << "pipe"
                                              << "linked.md";
}

void TestSkillScanner::pipeIsTheDocumentsError() {
    QFETCH(bool, legacyCommands);
    QFETCH(QString, pipe);
    QFETCH(QString, document);
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    makeGoodSkill(root, legacyCommands);
    // The pipe's place and the document's place coincide for rows whose pipe lies inside the root.
    const QString pipePath = environment.root() + u'/' + pipe;
    const QString documentPath = root + u'/' + document;
    QVERIFY(QDir().mkpath(QFileInfo(pipePath).path()));
    // mkfifo makes a named pipe; opening it for reading blocks until some writer opens it.
    QVERIFY(::mkfifo(QFile::encodeName(pipePath).constData(), 0644) == 0);
    // For rows whose pipe lies elsewhere, a link puts it where the scan expects a document.
    if (documentPath != pipePath)
        Fixtures::makeLink(pipePath, documentPath);

    const SkillRoot skillRoot =
        makeRoot(root, legacyCommands ? SkillRootKind::claudeCommands : SkillRootKind::generic);
    const SkillScanner scanner(environment.home());
    // The scan runs on another thread, so a blocked open cannot hang the test past the wait limit.
    std::future<SkillScanResult> scanning =
        std::async(std::launch::async, [&] { return scanner.scan({skillRoot}); });
    if (scanning.wait_for(std::chrono::milliseconds(Fixtures::kWaitLimitMs)) !=
        std::future_status::ready) {
        // A writer that comes and goes lets the blocked open return, so the test can end.
        const int writer =
            ::open(QFile::encodeName(pipePath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        QFAIL("The scan waits on the pipe.");
    }
    const SkillScanResult result = scanning.get();
    QCOMPARE(names(result.skills), QStringList{"good"});
    // The error names the path as seen below the root, not the pipe's real place, with "Is not a
    // regular file." after it.
    QCOMPARE(result.errors.value(skillRoot.id), documentPath + ": Is not a regular file.");
}

void TestSkillScanner::undecodableNameIsReported_data() {
    QTest::addColumn<bool>("legacyCommands");
    QTest::addColumn<QByteArray>("badPath"); // below the root
    QTest::addColumn<QString>("shown");

    // Each byte that does not decode is shown as a backslash, x and two upper-case hex digits. For
    // a skill folder only the folder is named, not its SKILL.md.
    QTest::newRow("skill folder") << false << QByteArray("caf\xE9/SKILL.md") << "caf\\xE9";
    // A cut multibyte sequence is shown byte by byte, while the valid sequence later in the same
    // name shows as its character.
    QTest::newRow("cut character and valid text")
        << false << QByteArray("\xE2\x82-x \xC3\xA9\xFF/SKILL.md")
        << QString::fromUtf8("\\xE2\\x82-x \u00e9\\xFF");
    // For a command the reported name keeps its .md extension.
    QTest::newRow("command") << true << QByteArray("deploy-\xFF.md") << "deploy-\\xFF.md";
}

void TestSkillScanner::undecodableNameIsReported() {
    QFETCH(bool, legacyCommands);
    QFETCH(QByteArray, badPath);
    QFETCH(QString, shown);
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    makeGoodSkill(root, legacyCommands);
    const QByteArray rawRoot = QFile::encodeName(root);
    // Only the skill row needs the folder created, since a command file lies directly in the root.
    writeRawFile(rawRoot + '/' + badPath, "---\nname: bad\n---\n", !legacyCommands);
    // A folder of that kind without a skill in it is no skill and no error.
    writeRawFile(rawRoot + "/notes-\xFF/todo.txt", "todo", true);

    const SkillRoot skillRoot =
        makeRoot(root, legacyCommands ? SkillRootKind::claudeCommands : SkillRootKind::generic);
    const SkillScanResult result = SkillScanner(environment.home()).scan({skillRoot});
    QCOMPARE(names(result.skills), QStringList{"good"});
    // Expected text: the root, a slash, the escaped name, then the fixed message.
    QCOMPARE(result.errors.value(skillRoot.id),
             root + '/' + shown +
                 ": The name is not valid UTF-8 text, so the skill cannot be read.");
}

// A disabled root is not walked, so its bad document raises nothing; a root whose path does not
// exist gives neither skills nor an error.
void TestSkillScanner::disabledAndMissingRoots() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    Fixtures::makeSkill(root + "/a", "a");
    Fixtures::writeFile(root + "/bad/SKILL.md", kInvalidUtf8);
    SkillRoot disabled = makeRoot(root, SkillRootKind::generic);
    disabled.enabled = false;
    const SkillRoot missing = makeRoot(environment.root() + "/missing", SkillRootKind::generic);
    const SkillScanResult result = SkillScanner(environment.home()).scan({disabled, missing});
    QVERIFY(result.skills.isEmpty());
    QVERIFY(result.errors.isEmpty());
}

void TestSkillScanner::linkedTool() {
    TestEnvironment environment;
    const QString home = environment.home();
    const QString library = home + "/.vesk/skills";
    // Each managed skill folder is named after its own skill.
    for (const char* name : {"review", "both", "cursor-own", "copied", "alone", "relative",
                             "aliased", "pdf-migrated-2", "renamed-twice", "named-late"})
        Fixtures::makeSkill(library + u'/' + QLatin1String(name), name);
    // Only a link of the folder's own name counts.
    Fixtures::makeLink(library + "/pdf-migrated-2", home + "/.claude/skills/pdf");
    // Linked under two other names only, so neither link counts.
    Fixtures::makeLink(library + "/renamed-twice", home + "/.cursor/skills/one");
    Fixtures::makeLink(library + "/renamed-twice", home + "/.codex/skills/other");
    // The Codex link has a different name and is ignored; the Cursor link has the folder's name,
    // so the answer is cursor.
    Fixtures::makeLink(library + "/named-late", home + "/.codex/skills/early-other-name");
    Fixtures::makeLink(library + "/named-late", home + "/.cursor/skills/named-late");
    // Linking review under the name alone gives alone no tool.
    Fixtures::makeLink(library + "/review", home + "/.codex/skills/alone");
    // Links that do not store the skill folder's own path still count once resolved.
    QDir().mkpath(home + "/.claude/skills");
    // A relative link, resolved from .claude/skills up two levels to home, which reaches the
    // library's relative folder.
    std::filesystem::create_directory_symlink("../../.vesk/skills/relative",
                                              (home + "/.claude/skills/relative").toStdString());
    Fixtures::makeLink(library, environment.root() + "/alias");
    // This link stores the path through the alias; resolved, it is the library's aliased folder,
    // so the answer is codex.
    Fixtures::makeLink(environment.root() + "/alias/aliased", home + "/.codex/skills/aliased");
    Fixtures::makeLink(library + "/review", home + "/.claude/skills/review");
    // A dangling Codex link named review leaves review's answer as claude.
    Fixtures::makeLink(home + "/gone", home + "/.codex/skills/review");
    // both is linked from Claude and Codex, and the expected answer is codex.
    Fixtures::makeLink(library + "/both", home + "/.claude/skills/both");
    Fixtures::makeLink(library + "/both", home + "/.codex/skills/both");
    // The skills-cursor folder counts for Cursor.
    Fixtures::makeLink(library + "/cursor-own", home + "/.cursor/skills-cursor/cursor-own");
    // A real copy, not a link, gives copied no tool.
    Fixtures::makeSkill(home + "/.claude/skills/copied", "copied");

    const SkillScanner scanner(home);
    QVERIFY(scanner.linkedTool(library + "/review", SkillRootKind::veskManaged) ==
            ToolKind::claude);
    QVERIFY(scanner.linkedTool(library + "/both", SkillRootKind::veskManaged) == ToolKind::codex);
    QVERIFY(scanner.linkedTool(library + "/cursor-own", SkillRootKind::veskManaged) ==
            ToolKind::cursor);
    QVERIFY(scanner.linkedTool(library + "/copied", SkillRootKind::veskManaged) == std::nullopt);
    QVERIFY(scanner.linkedTool(library + "/alone", SkillRootKind::veskManaged) == std::nullopt);
    QVERIFY(scanner.linkedTool(library + "/relative", SkillRootKind::veskManaged) ==
            ToolKind::claude);
    QVERIFY(scanner.linkedTool(library + "/aliased", SkillRootKind::veskManaged) ==
            ToolKind::codex);
    QVERIFY(scanner.linkedTool(library + "/pdf-migrated-2", SkillRootKind::veskManaged) ==
            std::nullopt);
    QVERIFY(scanner.linkedTool(library + "/renamed-twice", SkillRootKind::veskManaged) ==
            std::nullopt);
    QVERIFY(scanner.linkedTool(library + "/named-late", SkillRootKind::veskManaged) ==
            ToolKind::cursor);
    // For a root kind other than veskManaged, the answer is nullopt even for a linked skill.
    QVERIFY(scanner.linkedTool(library + "/review", SkillRootKind::generic) == std::nullopt);

    // The scan reaches the same answers.
    const SkillRoot managed = makeRoot(library, SkillRootKind::veskManaged);
    // The scan stores the same answers on each record, with nullopt shown as ToolKind::generic.
    const QList<LocalSkill> skills = scanner.scanDirectorySkills(managed).skills;
    const QHash<QString, ToolKind> expected{
        {"review", ToolKind::claude},         {"both", ToolKind::codex},
        {"cursor-own", ToolKind::cursor},     {"copied", ToolKind::generic},
        {"alone", ToolKind::generic},         {"relative", ToolKind::claude},
        {"aliased", ToolKind::codex},         {"pdf-migrated-2", ToolKind::generic},
        {"renamed-twice", ToolKind::generic}, {"named-late", ToolKind::cursor}};
    QCOMPARE(skills.size(), expected.size());
    for (const LocalSkill& skill : skills)
        QCOMPARE(toString(skill.tool), toString(expected.value(skill.name)));
}

void TestSkillScanner::linkedToolThroughLinkedFolders() {
    TestEnvironment environment;
    // A home of its own, apart from the environment's default.
    const QString home = environment.root() + "/linked-home";
    const QString library = home + "/.vesk/skills";
    // The Cursor folder is the library under another name: it reaches every managed skill.
    Fixtures::makeSkill(library + "/a", "a");
    Fixtures::makeSkill(library + "/b", "b");
    // The Cursor skills folder is the library itself, so a gets cursor. b, which Claude also links
    // by name, gets claude.
    Fixtures::makeLink(library, home + "/.cursor/skills");
    Fixtures::makeLink(library + "/b", home + "/.claude/skills/b");
    const SkillScanner scanner(home);
    QVERIFY(scanner.linkedTool(library + "/a", SkillRootKind::veskManaged) == ToolKind::cursor);
    QVERIFY(scanner.linkedTool(library + "/b", SkillRootKind::veskManaged) == ToolKind::claude);

    // A relative link counts from where the folder that holds it really is: from the Codex
    // folder's real place, this one leads to no library.
    Fixtures::makeSkill(library + "/c", "c");
    QVERIFY(QDir().mkpath(environment.root() + "/elsewhere/codex-skills"));
    // The Codex folder is a link elsewhere, and the relative link inside it resolves from there to
    // a path outside linked-home. So c is reached only through the Cursor folder.
    Fixtures::makeLink(environment.root() + "/elsewhere/codex-skills", home + "/.codex/skills");
    std::filesystem::create_directory_symlink(
        "../../.vesk/skills/c", (environment.root() + "/elsewhere/codex-skills/c").toStdString());
    QVERIFY(scanner.linkedTool(library + "/c", SkillRootKind::veskManaged) == ToolKind::cursor);

    // The library is the Codex folder under another name.
    const QString otherHome = environment.root() + "/other-home";
    Fixtures::makeSkill(otherHome + "/.codex/skills/c", "c");
    // Here the managed path is a link to the Codex folder, and a skill scanned through it reports
    // codex.
    Fixtures::makeLink(otherHome + "/.codex/skills", otherHome + "/.vesk/skills");
    const QList<LocalSkill> skills =
        SkillScanner(otherHome)
            .scanDirectorySkills(makeRoot(otherHome + "/.vesk/skills", SkillRootKind::veskManaged))
            .skills;
    QCOMPARE(skills.size(), 1);
    QCOMPARE(toString(skills.first().tool), toString(ToolKind::codex));
}

void TestSkillScanner::shouldPrefer_data() {
    QTest::addColumn<SkillRoot>("candidate");
    QTest::addColumn<SkillRoot>("existing");
    QTest::addColumn<bool>("prefer");

    // Every row starts from this codexSkills root at path depth three named "m"; "with" copies it
    // under a fresh id and applies one change.
    const SkillRoot base = makeRoot("/a/b/skills", SkillRootKind::codexSkills, {.name = "m"});
    auto with = [&](auto change) {
        SkillRoot root = base;
        root.id = QUuid::createUuid();
        change(root);
        return root;
    };
    const SkillRoot deeper = with([](SkillRoot& r) { r.path = "/a/b/c/skills"; });
    const SkillRoot shallowUserManaged = with([](SkillRoot& r) {
        r.path = "/a/skills";
        r.isAutoDetected = false;
        r.kind = SkillRootKind::veskManaged;
    });
    QTest::newRow("deeper wins") << deeper << base << true;
    // A shallower path loses even though user-added and managed, which win elsewhere, so depth is
    // checked before those.
    QTest::newRow("shallower loses whatever else") << shallowUserManaged << base << false;
    // The candidate's path cleans to "/a/b/skills", the same depth as the existing root's, so the
    // existing root's user-added flag decides: false.
    QTest::newRow("depth ignores dots")
        << with([](SkillRoot& r) { r.path = "/a/b/x/../skills/."; })
        << with([](SkillRoot& r) { r.isAutoDetected = false; }) << false;
    QTest::newRow("user-added wins")
        << with([](SkillRoot& r) { r.isAutoDetected = false; }) << base << true;
    QTest::newRow("auto-detected loses")
        << base << with([](SkillRoot& r) { r.isAutoDetected = false; }) << false;
    QTest::newRow("writable wins")
        << base << with([](SkillRoot& r) { r.isWritable = false; }) << true;
    QTest::newRow("managed rank wins")
        << with([](SkillRoot& r) { r.kind = SkillRootKind::veskManaged; }) << base << true;
    // claudeCommands ranks below generic.
    QTest::newRow("commands rank loses to generic")
        << with([](SkillRoot& r) { r.kind = SkillRootKind::claudeCommands; })
        << with([](SkillRoot& r) { r.kind = SkillRootKind::generic; }) << false;
    // cursorSkills and codexSkills rank equal here, so the names decide. Compared without case,
    // "alpha" precedes "Beta": true.
    QTest::newRow("equal ranks fall to the name") << with([](SkillRoot& r) {
        r.kind = SkillRootKind::cursorSkills;
        r.name = "alpha";
    }) << with([](SkillRoot& r) { r.name = "Beta"; })
                                                  << true;
    QTest::newRow("later name loses") << with([](SkillRoot& r) { r.name = "beta"; })
                                      << with([](SkillRoot& r) { r.name = "Alpha"; }) << false;
    // Names equal but for case are a tie, and a tie keeps the existing record.
    QTest::newRow("names equal but for case")
        << with([](SkillRoot& r) { r.name = "same"; })
        << with([](SkillRoot& r) { r.name = "Same"; }) << false;
}

void TestSkillScanner::shouldPrefer() {
    QFETCH(SkillRoot, candidate);
    QFETCH(SkillRoot, existing);
    QFETCH(bool, prefer);
    LocalSkill candidateSkill;
    candidateSkill.rootID = candidate.id;
    LocalSkill existingSkill;
    existingSkill.rootID = existing.id;
    // Only the root map ties each record to its root; the records carry nothing but a rootID.
    const QHash<QUuid, SkillRoot> roots{{candidate.id, candidate}, {existing.id, existing}};

    const SkillScanner scanner("/home/nobody", englishCollator());
    QCOMPARE(scanner.shouldPrefer(candidateSkill, existingSkill, roots), prefer);
    // If either record's root is missing from the map, the candidate is never preferred.
    QVERIFY(!scanner.shouldPrefer(candidateSkill, existingSkill, {{existing.id, existing}}));
    QVERIFY(!scanner.shouldPrefer(candidateSkill, existingSkill, {{candidate.id, candidate}}));
}

void TestSkillScanner::mergeKeepsPreferredRecord() {
    TestEnvironment environment;
    const QString base = environment.root();
    Fixtures::makeSkill(base + "/lib/skills/shared", "shared");
    // One skill folder reached through three roots, so each merge below must keep a single record.
    Fixtures::makeLink(base + "/lib/skills", base + "/tool/skills");
    Fixtures::makeLink(base + "/lib/skills", base + "/user/skills");
    const SkillRoot managed = makeRoot(base + "/lib/skills", SkillRootKind::veskManaged);
    const SkillRoot codex = makeRoot(base + "/tool/skills", SkillRootKind::codexSkills);
    const SkillRoot user =
        makeRoot(base + "/user/skills", SkillRootKind::generic, {.isAutoDetected = false});
    const SkillScanner scanner(environment.home());

    // Both root orders must choose the same winner, so the merge does not depend on which root is
    // scanned first.
    for (const QList<SkillRoot>& roots :
         {QList<SkillRoot>{managed, codex}, QList<SkillRoot>{codex, managed}}) {
        const QList<LocalSkill> skills = scanner.scan(roots).skills;
        QCOMPARE(skills.size(), 1);
        // lib/skills and tool/skills have the same depth, so the kind rank decides, and the
        // managed record is kept.
        QCOMPARE(skills[0].rootID, managed.id);
        QCOMPARE(skills[0].containerPath, base + "/lib/skills/shared");
    }
    for (const QList<SkillRoot>& roots :
         {QList<SkillRoot>{managed, user}, QList<SkillRoot>{user, managed}}) {
        const QList<LocalSkill> skills = scanner.scan(roots).skills;
        QCOMPARE(skills.size(), 1);
        // Against the user-added generic root, the managed root loses. The kept path is the one
        // below the winning root, not the resolved folder.
        QCOMPARE(skills[0].rootID, user.id);
        QCOMPARE(skills[0].containerPath, base + "/user/skills/shared");
    }
}

void TestSkillScanner::sortsByNameInLocale() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    const QStringList unsorted{"banana", "Zoe", QString::fromUtf8("\xC3\x89mile"), "apple pie",
                               "Apple"};
    for (qsizetype i = 0; i < unsorted.size(); ++i)
        Fixtures::makeSkill(root + QStringLiteral("/s%1").arg(i), unsorted[i]);
    const SkillRoot skillRoot = makeRoot(root, SkillRootKind::generic);
    const SkillScanResult result =
        SkillScanner(environment.home(), englishCollator()).scan({skillRoot});
    // With the English collator, case is ignored and the accented name sorts between banana and
    // Zoe.
    QCOMPARE(names(result.skills), QStringList({"Apple", "apple pie", "banana",
                                                QString::fromUtf8("\xC3\x89mile"), "Zoe"}));

    // The default follows the system locale, which the tests fix to C: case still does not
    // count there.
    QCOMPARE(
        names(SkillScanner(environment.home()).scan({skillRoot}).skills),
        QStringList({"Apple", "apple pie", "banana", "Zoe", QString::fromUtf8("\xC3\x89mile")}));
}

void TestSkillScanner::parallelScanEqualsSingleThreaded() {
    TestEnvironment environment;
    const QString base = environment.root();
    QList<SkillRoot> roots;
    for (int r = 0; r < 3; ++r) {
        const QString root = base + QStringLiteral("/root%1").arg(r);
        // Three roots of sixty skills each, spread over seven group folders: 180 directory skills.
        for (int i = 0; i < 60; ++i) {
            const QString folder = root + QStringLiteral("/group%1/skill%2").arg(i % 7).arg(i);
            // Repeated names leave the order of equal names to the walk.
            Fixtures::makeSkill(folder, QStringLiteral("Skill %1").arg(i % 25), "d",
                                {{"scripts/run.sh", "x"}, {"ref.md", "y"}});
        }
        // One bad document per root.
        Fixtures::writeFile(root + "/group3/bad/SKILL.md", kInvalidUtf8);
        roots.append(makeRoot(root, r == 0 ? SkillRootKind::veskManaged : SkillRootKind::generic));
    }
    // root0's group1 is also reached from root2, and the overlap root reaches all of root0; the
    // merge must collapse these duplicates.
    Fixtures::makeLink(base + "/root0/group1", base + "/root2/group1-link");
    Fixtures::makeLink(base + "/root0", base + "/overlap");
    roots.append(makeRoot(base + "/overlap", SkillRootKind::generic, {.isAutoDetected = false}));
    Fixtures::writeFile(base + "/commands/a.md", "a");
    Fixtures::writeFile(base + "/commands/deep/b.md", "b");
    roots.append(makeRoot(base + "/commands", SkillRootKind::claudeCommands));

    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const SkillScanResult parallel =
        SkillScanner(environment.home(), englishCollator(), &pool).scan(roots);
    const SkillScanResult single =
        SkillScanner(environment.home(), englishCollator(), nullptr).scan(roots);
    // 180 directory skills plus 2 commands gives 182 once duplicates collapse. There are 4 errors:
    // one bad document in each of the three roots, plus root0's seen again by the overlap root.
    QCOMPARE(parallel.skills.size(), 182);
    QCOMPARE(findSkill(parallel.skills, base + "/root1/group0/skill0")->supportingFiles.toList(),
             QStringList({"ref.md", "scripts", "scripts/run.sh"}));
    QCOMPARE(parallel.errors.size(), 4);
    QVERIFY(parallel.skills == single.skills);
    QCOMPARE(parallel.errors, single.errors);
}

// A root from elsewhere may hold a SKILL.md that links to any file of the user's: confined, the
// scanner reads only documents that stay inside the root, and says which it left.
void TestSkillScanner::linkedDocumentsKeptInsideRoot() {
    TestEnvironment environment;
    const QString root = environment.root() + "/checkout";
    const QString secret = environment.root() + "/private/SKILL.md";
    Fixtures::writeFile(secret, Fixtures::skillDocument("secret", "private file"));
    Fixtures::makeSkill(root + "/inside", "inside");
    // A document inside the root that links to a file outside it.
    Fixtures::makeLink(secret, root + "/outside/SKILL.md");
    // A relative link from alias to inside's document stays inside the root, so it is read in both
    // scans and gives a second "inside".
    Fixtures::makeLink("../inside/SKILL.md", root + "/alias/SKILL.md");
    const SkillRoot skillRoot = makeRoot(root, SkillRootKind::generic);

    const SkillScanResult followed = SkillScanner(environment.home()).scan({skillRoot});
    // Without confinement, links are followed, so the outside file is read as "secret".
    QCOMPARE(names(followed.skills), QStringList({"inside", "inside", "secret"}));

    // The fourth argument turns confinement on; the collator and a null pool are passed only to
    // reach it.
    const SkillScanResult confined = SkillScanner(environment.home(), englishCollator(), nullptr,
                                                  LinkedDocuments::keptInsideRoot)
                                         .scan({skillRoot});
    QCOMPARE(names(confined.skills), QStringList({"inside", "inside"}));
    QCOMPARE(confined.errors.value(skillRoot.id),
             root + "/outside/SKILL.md: The document links to a file outside its skill "
                    "directory, which is not read.");
}

// Expands to a main that creates a QCoreApplication and runs every slot of TestSkillScanner; the
// generated moc file included at the end supplies its meta-object.
QTEST_GUILESS_MAIN(TestSkillScanner)
// Enough skills for the sort to run in parallel runs that are merged, the last run shorter;
// each name is shared by about fifty skills, so their order shows whether the merge is stable.
void TestSkillScanner::largeParallelSortIsStable() {
    TestEnvironment environment;
    const QString root = environment.root() + "/skills";
    // Names follow i modulo 40 with the case from i's parity. Since 40 is even, each number keeps
    // one case: "skill 0" is always lower case, "Skill 1" always upper.
    for (int i = 0; i < 2101; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(i % 2 ? "Skill" : "skill").arg(i % 40);
        Fixtures::makeSkill(root + QStringLiteral("/s%1").arg(i), name);
    }
    const SkillRoot skillRoot = makeRoot(root, SkillRootKind::generic);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    // Folder paths tell apart records whose names are equal, so comparing them checks the order
    // among equals.
    auto order = [](const QList<LocalSkill>& skills) {
        QStringList folders;
        for (const LocalSkill& skill : skills)
            folders.append(skill.containerPath);
        return folders;
    };
    const QStringList parallel =
        order(SkillScanner(environment.home(), englishCollator(), &pool).scan({skillRoot}).skills);
    const QStringList single = order(
        SkillScanner(environment.home(), englishCollator(), nullptr).scan({skillRoot}).skills);
    QCOMPARE(parallel.size(), 2101);
    // The pooled sort must give exactly the single-threaded order.
    QCOMPARE(parallel, single);
}

// A refresh hands the last scan back: unchanged documents share its text, and the result is the
// same as a scan from nothing, also for a document that two roots read as different kinds.
void TestSkillScanner::earlierSkillsLendUnchangedText() {
    TestEnvironment environment;
    const QString base = environment.root();
    Fixtures::makeSkill(base + "/skills/kept", "kept");
    Fixtures::makeSkill(base + "/skills/changed", "before");
    Fixtures::makeSkill(base + "/skills/marked", "marked");
    Fixtures::makeSkill(base + "/skills/gone", "gone");
    // No name field, so the name each root gives this document does not come from its frontmatter.
    Fixtures::writeFile(base + "/skills/unnamed/SKILL.md",
                        "---\ndescription: no name\n---\nBody\n");
    // The same folder as two roots: the generic root reads each SKILL.md as a folder skill, and
    // the commands root reads it again as a command. Five documents give 10 records.
    const QList<SkillRoot> roots{
        makeRoot(base + "/skills", SkillRootKind::generic),
        makeRoot(base + "/skills", SkillRootKind::claudeCommands, {.isAutoDetected = false})};
    const SkillScanner scanner(environment.home(), englishCollator());
    const SkillScanResult earlier = scanner.scan(roots);
    QCOMPARE(earlier.skills.size(), 10);

    // Rewriting the folder changes the name, so this document's text is new.
    Fixtures::makeSkill(base + "/skills/changed", "after");
    const QByteArray marked = Fixtures::readFile(base + "/skills/marked/SKILL.md");
    // Only the leading three bytes are added; the loop below still expects marked's text storage
    // to be reused.
    Fixtures::writeFile(base + "/skills/marked/SKILL.md", "\xEF\xBB\xBF" + marked);
    QVERIFY(QDir(base + "/skills/gone").removeRecursively());
    // One removed and one added keeps the count at 10.
    Fixtures::makeSkill(base + "/skills/added", "added");

    const SkillScanResult reused = scanner.scan(roots, earlier.skills);
    const SkillScanResult fresh = scanner.scan(roots);
    QCOMPARE(reused.skills.size(), 10);
    QVERIFY(reused.skills == fresh.skills);
    QCOMPARE(reused.errors, fresh.errors);
    for (const LocalSkill& skill : reused.skills) {
        // Each document appears once per kind, so the match needs both the path and the kind.
        const auto before =
            std::find_if(earlier.skills.begin(), earlier.skills.end(), [&](const LocalSkill& old) {
                return old.documentPath == skill.documentPath &&
                       old.isDirectoryBased == skill.isDirectoryBased;
            });
        const bool sameBytes =
            !skill.documentPath.contains("/changed/") && !skill.documentPath.contains("/added/");
        // Shared storage is expected exactly for documents other than the changed and added ones.
        QCOMPARE(before != earlier.skills.end() &&
                     before->rawContent.constData() == skill.rawContent.constData(),
                 sameBytes);
    }
}

#include "tst_skillscanner.moc"
