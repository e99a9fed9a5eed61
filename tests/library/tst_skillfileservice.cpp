/*
 * Tests for the service that writes skill documents to disk: creating a skill folder from a draft,
 * saving a draft over an existing document, renaming a skill's folder or command file, and
 * deriving the slug and destination path from a name. Each test builds a temporary tree with the
 * fixtures and scans it with SkillScanner, so the service receives a LocalSkill list like the one
 * a real scan produces. It then runs a single service call through errorText and checks both the
 * returned error text and what is on disk. Error texts are compared verbatim, so the constants
 * below must match the service's messages exactly.
 */
#include "library/FileHelpers.h"
#include "library/SkillFileService.h"
#include "library/SkillScanner.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

// The message for a slug clash; %1 takes the slug, as errorTexts shows by filling in "my-skill".
const QString kDuplicate =
    QStringLiteral("Another skill in this directory already uses the slug \"%1\". Choose another "
                   "name, or rename the other skill first.");
const QString kMissingName = QStringLiteral("A skill needs a name before it can be saved.");
const QString kUnsupported = QStringLiteral(
    "This directory only supports legacy command files and is not a valid install target.");

using Fixtures::makeRoot;

// Scans the given roots with the locale collator and keeps only the skill list from the scan
// result.
QList<LocalSkill> scanned(const QString& home, const QList<SkillRoot>& roots) {
    return SkillScanner(home, localeCollator(), nullptr).scan(roots).skills;
}

// Finds a scanned skill by id, which in these tests is the skill's folder path, or the file path
// for a command. An id that is not found aborts the whole run through qFatal instead of failing a
// single row.
LocalSkill skillAt(const QList<LocalSkill>& skills, const QString& id) {
    const auto found = std::find_if(skills.begin(), skills.end(),
                                    [&](const LocalSkill& skill) { return skill.id == id; });
    if (found == skills.end())
        qFatal("no scanned skill at %s", qPrintable(id));
    return *found;
}

// Returned by errorText when the action finishes without throwing, so success and failure can be
// checked with the same QCOMPARE.
const QString kNoError = QStringLiteral("<no error>");

// Runs `action` and gives the text of the error it threw, or kNoError.
template <typename Action> QString errorText(Action action) {
    // Only VeskError is caught; any other exception propagates out of errorText.
    try {
        action();
    } catch (const VeskError& error) {
        return error.message();
    }
    return kNoError;
}

} // namespace

class TestSkillFileService : public QObject {
    Q_OBJECT

private slots:
    void errorTexts();
    void createSkill_data();
    void createSkill();
    void saveSkill_data();
    void saveSkill();
    void saveKeepsFrontmatterItCannotRepresent();
    void saveLeavesADocumentChangedOnDisk_data();
    void saveLeavesADocumentChangedOnDisk();
    void saveKeepsAnUnchangedDescriptionAsWritten_data();
    void saveKeepsAnUnchangedDescriptionAsWritten();
    void renameSkill_data();
    void renameSkill();
    void validatedSlug();
    void destinationPath();
};

// duplicateSlug keeps its kind and its slug as well as the formatted message.
void TestSkillFileService::errorTexts() {
    const SkillFileError duplicate = SkillFileError::duplicateSlug("my-skill");
    QCOMPARE(duplicate.message(), kDuplicate.arg("my-skill"));
    QCOMPARE(duplicate.kind(), SkillFileError::Kind::duplicateSlug);
    QCOMPARE(duplicate.slug(), QStringLiteral("my-skill"));
    QCOMPARE(SkillFileError::missingName().message(), kMissingName);
    QCOMPARE(SkillFileError::unsupportedInstallTarget().message(), kUnsupported);
}

void TestSkillFileService::createSkill_data() {
    QTest::addColumn<SkillRootKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("failure"); // "%1" stands for the root folder; empty: success
    QTest::addColumn<QString>("document");

    const SkillRootKind managed = SkillRootKind::veskManaged;
    // The expected document after a successful create: the name is trimmed and turned into the
    // slug "my-skill", the description is trimmed, and the body follows the closing fence without
    // an added trailing newline.
    const QString created = "---\nname: my-skill\ndescription: Helps with X\n---\nHello";
    QTest::newRow("creates") << managed << " My Skill\n"
                             << "  Helps with X\n"
                             << ""
                             << "" << created;
    // A description that trims to nothing is written as an empty quoted string instead of being
    // left bare.
    QTest::newRow("empty description") << managed << "My Skill"
                                       << " \n"
                                       << ""
                                       << ""
                                       << "---\nname: my-skill\ndescription: \"\"\n---\nHello";
    // Each obstacle value is a key that createSkill below matches to set up one situation in the
    // temporary tree before the scan.
    QTest::newRow("root folder made when missing") << managed << "My Skill"
                                                   << "Helps with X"
                                                   << "no-root"
                                                   << "" << created;
    QTest::newRow("slug used in another root") << managed << "My Skill"
                                               << "Helps with X"
                                               << "other-root-slug"
                                               << "" << created;
    // A skill with the same slug under a subfolder of the root does not block creation, unlike a
    // skill directly inside the root (see "slug used in this root").
    QTest::newRow("slug used deeper in this root") << managed << "My Skill"
                                                   << "Helps with X"
                                                   << "nested-slug"
                                                   << "" << created;
    // A command folder is refused before the name is looked at; the blank name in this row would
    // otherwise produce the missing-name message.
    QTest::newRow("command folder refused first") << SkillRootKind::claudeCommands << " "
                                                  << ""
                                                  << "" << kUnsupported << "";
    QTest::newRow("blank name") << managed << " \n\t\u2028"
                                << ""
                                << "" << kMissingName << "";
    // The clash comes from the scanned skill's name, not its folder name: the folder is
    // "differently-named", but the name "My Skill" becomes "my-skill".
    QTest::newRow("slug used in this root") << managed << "My Skill"
                                            << ""
                                            << "same-root-slug" << kDuplicate.arg("my-skill") << "";
    // Anything already at the destination counts as a clash (an empty folder, a plain file or a
    // link to a folder), and it is left untouched.
    QTest::newRow("empty folder in the way") << managed << "My Skill"
                                             << ""
                                             << "empty-folder" << kDuplicate.arg("my-skill") << "";
    QTest::newRow("file in the way") << managed << "My Skill"
                                     << ""
                                     << "file" << kDuplicate.arg("my-skill") << "";
    QTest::newRow("link in the way") << managed << "My Skill"
                                     << ""
                                     << "folder-link" << kDuplicate.arg("my-skill") << "";
    // A link whose target is missing produces the system's "File exists" text instead of the clash
    // message, and the link stays where it was.
    QTest::newRow("dangling link in the way") << managed << "My Skill"
                                              << ""
                                              << "dangling-link"
                                              << "%1/my-skill: File exists"
                                              << "";
    // The root's parent is a plain file, so creating the root fails with the system error for that
    // path.
    QTest::newRow("root below a file") << managed << "My Skill"
                                       << ""
                                       << "root-below-file"
                                       << "%1: Not a directory"
                                       << "";
}

void TestSkillFileService::createSkill() {
    QFETCH(SkillRootKind, kind);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, obstacle);
    QFETCH(QString, failure);
    QFETCH(QString, document);
    TestEnvironment environment;
    const QString base = environment.root();
    // The root is reassigned for the root-below-file row, so the destination and the expected
    // error text must both be built after that reassignment.
    QString root = base + "/library";
    const QString other = base + "/other";
    // Every row except "no-root" starts with the root folder present; that row checks that
    // createSkill creates the root itself.
    if (obstacle != "no-root")
        QVERIFY(QDir().mkpath(root));
    if (obstacle == "root-below-file") {
        Fixtures::writeFile(base + "/file", "x");
        root = base + "/file/library";
    }
    const QString destination = root + "/my-skill";
    if (obstacle == "same-root-slug")
        Fixtures::makeSkill(root + "/differently-named", "My Skill");
    if (obstacle == "other-root-slug")
        Fixtures::makeSkill(other + "/my-skill", "my-skill");
    if (obstacle == "nested-slug")
        Fixtures::makeSkill(root + "/group/my-skill", "my-skill");
    if (obstacle == "empty-folder")
        QVERIFY(QDir().mkpath(destination));
    if (obstacle == "file")
        Fixtures::writeFile(destination, "in the way");
    if (obstacle == "folder-link") {
        QVERIFY(QDir().mkpath(other));
        Fixtures::makeLink(other, destination);
    }
    if (obstacle == "dangling-link")
        Fixtures::makeLink(base + "/nowhere", destination);
    // The scan runs after the obstacles are placed, so any skill among them is in the list the
    // service checks for clashes; it covers the managed root and a generic second root.
    const QList<LocalSkill> skills =
        scanned(environment.home(), {makeRoot(root, SkillRootKind::veskManaged),
                                     makeRoot(other, SkillRootKind::generic)});

    const SkillFileService service;
    const SkillEditorDraft draft{name, description, "Hello"};
    QString path;
    const QString error =
        errorText([&] { path = service.createSkill(draft, root + "/./", kind, skills); });
    if (!failure.isEmpty()) {
        // A failure must leave nothing behind: there is no SKILL.md, an obstacle folder is still
        // empty, and a dangling link is still a link.
        QCOMPARE(error, QString(failure).replace("%1", root));
        if (obstacle == "empty-folder")
            QVERIFY(QDir(destination).isEmpty());
        if (obstacle == "dangling-link")
            QVERIFY(isSymbolicLink(destination) && !itemExists(destination));
        QVERIFY(!QFileInfo::exists(destination + "/SKILL.md"));
        return;
    }
    QCOMPARE(error, kNoError);
    QCOMPARE(path, destination);
    QCOMPARE(QString::fromUtf8(Fixtures::readFile(destination + "/SKILL.md")), document);
}

void TestSkillFileService::saveSkill_data() {
    QTest::addColumn<bool>("legacyCommand");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QByteArray>("after");

    // Frontmatter with keys the draft does not model (license and allowed-tools); a save must keep
    // them, in place, after the name and description.
    const QByteArray withExtras =
        "---\nname: old\ndescription: Old\nlicense: MIT\nallowed-tools: Bash Read\n---\nOld\n";
    // The description "  New: text \n" is trimmed and then written double-quoted, because a bare
    // "New: text" would read as a YAML mapping; the replace builds that quoted form.
    QTest::newRow("extra keys kept")
        << false << withExtras << " New Name "
        << ""
        << QByteArray("---\nname: new-name\ndescription: New: text\nlicense: MIT\n"
                      "allowed-tools: Bash Read\n---\nNew body\n")
               .replace("New: text", "\"New: text\"");
    QTest::newRow("own slug") << false << withExtras << "old"
                              << ""
                              << QByteArray("---\nname: old\ndescription: \"New: text\"\n"
                                            "license: MIT\nallowed-tools: Bash Read\n---\n"
                                            "New body\n");
    // A legacy command file with no frontmatter gains a new block holding the name and
    // description, placed before the new body.
    QTest::newRow("command gains frontmatter")
        << true << QByteArray("Old command\n") << "Deploy"
        << "" << QByteArray("---\nname: deploy\ndescription: \"New: text\"\n---\nNew body\n");
    // When a save is refused, the document keeps its old bytes exactly.
    QTest::newRow("slug of another skill in the root")
        << false << withExtras << "Taken" << kDuplicate.arg("taken") << withExtras;
    QTest::newRow("blank name") << false << withExtras << "\n " << kMissingName << withExtras;
    // The scan's content hash leaves the mark out; the check must hash the same bytes.
    QTest::newRow("byte-order mark") << false << "\xEF\xBB\xBF" + withExtras << "old"
                                     << ""
                                     << QByteArray("---\nname: old\ndescription: \"New: text\"\n"
                                                   "license: MIT\nallowed-tools: Bash Read\n---\n"
                                                   "New body\n");
}

void TestSkillFileService::saveSkill() {
    QFETCH(bool, legacyCommand);
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(QString, failure);
    QFETCH(QByteArray, after);
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    // A folder skill's document is the SKILL.md inside its folder; a legacy command's document is
    // the .md file itself, and that file path is also its scanned id.
    const QString document = legacyCommand ? root + "/old.md" : root + "/old/SKILL.md";
    Fixtures::writeFile(document, before);
    // Places another skill whose name becomes the slug "taken" in the same root, in the layout
    // that matches the row, for the clash row.
    if (legacyCommand)
        Fixtures::writeFile(root + "/taken.md", "---\nname: taken\n---\n");
    else
        Fixtures::makeSkill(root + "/other-folder", "taken");
    const QList<LocalSkill> skills = scanned(
        environment.home(),
        {makeRoot(root, legacyCommand ? SkillRootKind::claudeCommands : SkillRootKind::generic)});
    const LocalSkill skill = skillAt(skills, legacyCommand ? document : QFileInfo(document).path());

    // The description and body are the same in every row and only the name varies; the written
    // frontmatter holds the slug, so " New Name " is saved as "new-name".
    const SkillEditorDraft draft{name, "  New: text \n", "New body\n"};
    const QString error = errorText([&] { SkillFileService().saveSkill(draft, skill, skills); });
    QCOMPARE(error, failure.isEmpty() ? kNoError : failure);
    QCOMPARE(Fixtures::readFile(document), after);
}

void TestSkillFileService::saveKeepsFrontmatterItCannotRepresent() {
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    // Frontmatter that uses YAML features the editor cannot rebuild: a comment line, a literal
    // block description, nested maps and lists, and a trailing comment after a value.
    const QStringList lines{
        "---",
        "# Owned by the platform team",
        "name: pdf-tools",
        "description: |-",
        "  Extract text and tables from PDF files.",
        "  Use when: the user mentions PDFs.",
        "metadata:",
        "  version: \"1.2\"",
        "  authors:",
        "    - Ann",
        "    - Bo",
        "allowed-tools:",
        "  - Bash",
        "  - Read",
        "license: Apache-2.0 # see LICENSE",
        "---",
    };
    Fixtures::writeFile(root + "/pdf-tools/SKILL.md", (lines.join('\n') + "\nOld body\n").toUtf8());
    const QList<LocalSkill> skills =
        scanned(environment.home(), {makeRoot(root, SkillRootKind::generic)});
    const LocalSkill skill = skillAt(skills, root + "/pdf-tools");
    // The scanner joins the literal block's lines with a newline and drops their indentation; the
    // result is the summary the draft starts from.
    QCOMPARE(skill.summary,
             QStringLiteral("Extract text and tables from PDF files.\nUse when: the user mentions "
                            "PDFs."));

    const SkillEditorDraft draft{"PDF Tools", "Extract text from PDFs.", "New body\n"};
    SkillFileService().saveSkill(draft, skill, skills);

    // In the expected file only the name and description lines change: the two block lines under
    // "description: |-" are removed, and every other line, comments included, stays as written.
    // The name stays "pdf-tools" because "PDF Tools" becomes that slug.
    QStringList expected = lines;
    expected[2] = "name: pdf-tools";
    expected[3] = "description: Extract text from PDFs.";
    expected.remove(4, 2);
    QCOMPARE(QString::fromUtf8(Fixtures::readFile(root + "/pdf-tools/SKILL.md")),
             expected.join('\n') + "\nNew body\n");

    const LocalSkill saved = skillAt(
        scanned(environment.home(), {makeRoot(root, SkillRootKind::generic)}), root + "/pdf-tools");
    QCOMPARE(saved.summary, QStringLiteral("Extract text from PDFs."));
    // A rescan shows that the file still parses, and that the license value is read back as
    // written, including its trailing "# see LICENSE".
    QCOMPARE(saved.frontmatter.value("license"), QStringLiteral("Apache-2.0 # see LICENSE"));
}

void TestSkillFileService::saveLeavesADocumentChangedOnDisk_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("failure"); // "%1" stands for the document

    // The message for a document whose content no longer matches what was scanned; %1 is replaced
    // by the document's path.
    const QString changed = "%1 changed on disk since it was loaded, so nothing was saved. "
                            "Refresh to see the change; your edits stay in the editor.";
    QTest::newRow("edited elsewhere") << "edit" << changed;
    QTest::newRow("replaced by a link") << "link" << changed;
    // A removed document gives the system error instead of the changed-on-disk message.
    QTest::newRow("removed") << "remove"
                             << "%1: No such file or directory";
}

void TestSkillFileService::saveLeavesADocumentChangedOnDisk() {
    QFETCH(QString, change);
    QFETCH(QString, failure);
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    const QString document = Fixtures::makeSkill(root + "/old", "old") + "/SKILL.md";
    const QList<LocalSkill> skills =
        scanned(environment.home(), {makeRoot(root, SkillRootKind::generic)});
    const LocalSkill skill = skillAt(skills, root + "/old");
    const QByteArray elsewhere = "---\nname: old\ndescription: Changed elsewhere\n---\nBody\n";
    const QString outside = environment.root() + "/outside.md";
    // Each change happens after the scan, so the scanned skill still describes the old content,
    // and the service must notice the difference before it writes anything.
    if (change == "edit") {
        Fixtures::writeFile(document, elsewhere);
    } else if (change == "link") {
        Fixtures::writeFile(outside, elsewhere);
        QVERIFY(QFile::remove(document));
        // The link points to a file outside the root that holds other content, so a save must not
        // write through the link.
        QVERIFY(QFile::link(outside, document));
    } else {
        QVERIFY(QFile::remove(document));
    }

    const SkillEditorDraft draft{"old", "Mine", "My body\n"};
    QCOMPARE(errorText([&] { SkillFileService().saveSkill(draft, skill, skills); }),
             QString(failure).replace("%1", document));
    if (change == "remove") {
        QVERIFY(!QFileInfo::exists(document));
        return;
    }
    // Nothing was written: the document still holds the outside edit, a link is still a link, and
    // the file it points to is unchanged.
    QCOMPARE(Fixtures::readFile(document), elsewhere);
    if (change == "link") {
        QVERIFY(isSymbolicLink(document));
        QCOMPARE(Fixtures::readFile(outside), elsewhere);
    }
}

void TestSkillFileService::saveKeepsAnUnchangedDescriptionAsWritten_data() {
    QTest::addColumn<QString>("description"); // its lines in the file

    // Each row writes the description in a form the service would not produce itself; when the
    // description is unchanged, the save must keep those bytes.
    QTest::newRow("literal block") << "description: |-\n  Extract text.\n\n  Use when: PDFs.\n";
    QTest::newRow("literal block with its final break")
        << "description: |\n  Extract text.\n  Use when: PDFs.\n\n";
    QTest::newRow("folded block") << "description: >\n  Extract text\n  from PDFs.\n";
    QTest::newRow("quoted without need") << "description: \"Extract text\"\n";
    // A bare "[Beta] ..." would read as a YAML flow sequence, so rewriting this line in any other
    // form would change its bytes.
    QTest::newRow("bare text YAML reads otherwise") << "description: [Beta] Extract text\n";
}

void TestSkillFileService::saveKeepsAnUnchangedDescriptionAsWritten() {
    QFETCH(QString, description);
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    const QString frontmatter = "---\nname: pdf\n" + description + "license: MIT\n---\n";
    Fixtures::writeFile(root + "/pdf/SKILL.md", (frontmatter + "Old body\n").toUtf8());
    const QList<LocalSkill> skills =
        scanned(environment.home(), {makeRoot(root, SkillRootKind::generic)});
    const LocalSkill skill = skillAt(skills, root + "/pdf");

    // The draft starts from the scanned skill, so its name and description equal what the scanner
    // read. Only the body differs, and the frontmatter must come back byte for byte.
    SkillEditorDraft draft = SkillEditorDraft::of(skill);
    draft.body = "New body\n";
    SkillFileService().saveSkill(draft, skill, skills);

    QCOMPARE(QString::fromUtf8(Fixtures::readFile(root + "/pdf/SKILL.md")),
             frontmatter + "New body\n");
}

void TestSkillFileService::renameSkill_data() {
    QTest::addColumn<bool>("legacyCommand");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("failure"); // "%1" stands for the root folder
    QTest::addColumn<QString>("destination");

    // The destination is relative to the root; an empty destination marks a row that must fail.
    QTest::newRow("folder") << false << "New Name"
                            << ""
                            << ""
                            << "new-name";
    QTest::newRow("command") << true << "New Name"
                             << ""
                             << ""
                             << "new-name.md";
    // Renaming to the skill's own slug, even with surrounding spaces or different case, succeeds
    // and leaves the path unchanged.
    QTest::newRow("own folder name") << false << " old "
                                     << ""
                                     << ""
                                     << "old";
    QTest::newRow("own command name") << true << "Old"
                                      << ""
                                      << ""
                                      << "old.md";
    QTest::newRow("blank") << false << "\t\n"
                           << "" << kMissingName << "";
    // The "taken-elsewhere" folder holds a skill named "taken", so this clash is found through the
    // scanned names, not through a folder name.
    QTest::newRow("scanned slug in the root") << false << "Taken"
                                              << "" << kDuplicate.arg("taken") << "";
    QTest::newRow("empty folder in the way") << false << "New Name"
                                             << "empty-folder" << kDuplicate.arg("new-name") << "";
    QTest::newRow("file in the way") << false << "New Name"
                                     << "file" << kDuplicate.arg("new-name") << "";
    // For a command, the blocked path is new-name.md, so a file there clashes in the same way a
    // folder does for a folder skill.
    QTest::newRow("command onto a file") << true << "New Name"
                                         << "file" << kDuplicate.arg("new-name") << "";
    // A link whose target is missing produces the system's "File exists" text, and the link stays
    // in place.
    QTest::newRow("dangling link in the way") << false << "New Name"
                                              << "dangling-link"
                                              << "%1/new-name: File exists"
                                              << "";
}

void TestSkillFileService::renameSkill() {
    QFETCH(bool, legacyCommand);
    QFETCH(QString, name);
    QFETCH(QString, obstacle);
    QFETCH(QString, failure);
    QFETCH(QString, destination);
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    const QString source = legacyCommand ? root + "/old.md" : root + "/old";
    const QByteArray content = "---\nname: old\n---\nBody\n";
    if (legacyCommand)
        Fixtures::writeFile(source, content);
    else
        Fixtures::writeFile(source + "/SKILL.md", content);
    Fixtures::writeFile(root + "/taken-elsewhere/SKILL.md", "---\nname: taken\n---\n");
    // The path the rename would move to; obstacles are placed there before the scan.
    const QString blocked = root + (legacyCommand ? "/new-name.md" : "/new-name");
    if (obstacle == "empty-folder")
        QVERIFY(QDir().mkpath(blocked));
    if (obstacle == "file")
        Fixtures::writeFile(blocked, "in the way");
    if (obstacle == "dangling-link")
        Fixtures::makeLink(environment.root() + "/nowhere", blocked);
    const QList<LocalSkill> skills = scanned(
        environment.home(),
        {makeRoot(root, legacyCommand ? SkillRootKind::claudeCommands : SkillRootKind::generic)});
    const LocalSkill skill = skillAt(skills, source);

    const SkillFileService service;
    QString moved;
    // On failure, the source must still exist and any obstacle must be untouched; on success, the
    // document is read from its new place to show that its content moved intact.
    const QString error = errorText([&] { moved = service.renameSkill(skill, name, skills); });
    if (!failure.isEmpty()) {
        QCOMPARE(error, QString(failure).replace("%1", root));
        QVERIFY(QFileInfo::exists(source));
        if (obstacle == "file")
            QCOMPARE(Fixtures::readFile(blocked), QByteArray("in the way"));
        if (obstacle == "dangling-link")
            QVERIFY(isSymbolicLink(blocked));
        return;
    }
    QCOMPARE(error, kNoError);
    QCOMPARE(moved, root + u'/' + destination);
    const QString document = legacyCommand ? moved : moved + "/SKILL.md";
    QCOMPARE(Fixtures::readFile(document), content);
    // When the new name equals the old slug the path does not change, so the source is only
    // required to be gone when it actually moved.
    if (moved != source)
        QVERIFY(!QFileInfo::exists(source));
}

// validatedSlug trims and lowercases a name and checks it only against skills in the given skill's
// root. "Theirs" belongs to a skill in the other root, so it is accepted, and the skill's own name
// is accepted too.
void TestSkillFileService::validatedSlug() {
    TestEnvironment environment;
    const QString root = environment.root() + "/root";
    const QString other = environment.root() + "/other";
    Fixtures::makeSkill(root + "/mine", "Mine");
    Fixtures::makeSkill(other + "/theirs", "Theirs");
    const QList<LocalSkill> skills =
        scanned(environment.home(),
                {makeRoot(root, SkillRootKind::generic), makeRoot(other, SkillRootKind::generic)});
    const LocalSkill mine = skillAt(skills, root + "/mine");

    const SkillFileService service;
    QCOMPARE(service.validatedSlug("  Mine ", mine, skills), QStringLiteral("mine"));
    QCOMPARE(service.validatedSlug("Theirs", mine, skills), QStringLiteral("theirs"));
    // validateRename takes the skill first and the name second, and returns the same slug as
    // validatedSlug.
    QCOMPARE(service.validateRename(mine, "Mine", skills), QStringLiteral("mine"));
}

// destinationPath works from the fields alone, without touching the disk: a folder skill gets a
// sibling folder named after the slug, and a command gets a sibling .md file in its own folder.
void TestSkillFileService::destinationPath() {
    LocalSkill folder;
    folder.containerPath = "/skills/old";
    folder.documentPath = "/skills/old/SKILL.md";
    folder.isDirectoryBased = true;
    LocalSkill command;
    command.containerPath = "/commands/team/old.md";
    command.documentPath = command.containerPath;
    command.isDirectoryBased = false;

    const SkillFileService service;
    // The leading and trailing whitespace is trimmed, and the inner run of spaces becomes a single
    // hyphen.
    QCOMPARE(service.destinationPath(folder, "  New  Name\n"), QStringLiteral("/skills/new-name"));
    QCOMPARE(service.destinationPath(command, "New Name"),
             QStringLiteral("/commands/team/new-name.md"));
    // An empty name falls back to the slug "untitled-skill".
    QCOMPARE(service.destinationPath(folder, ""), QStringLiteral("/skills/untitled-skill"));
}

QTEST_GUILESS_MAIN(TestSkillFileService)
#include "tst_skillfileservice.moc"
