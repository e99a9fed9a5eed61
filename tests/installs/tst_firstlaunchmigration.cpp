#include "installs/FirstLaunchSkillMigrationService.h"
#include "library/FileHelpers.h"
#include "library/RootDiscoveryService.h"
#include "library/VeskError.h"
#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

using Fixtures::storedLink;

QByteArray skillText(const QString& folder) {
    return Fixtures::readFile(folder + QStringLiteral("/SKILL.md"));
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a tool reads at the path, links followed: a folder's SKILL.md, a file's bytes; none where
// nothing can be read.
std::optional<QByteArray> readAt(const QString& path) {
    QFile file(QFileInfo(path).isDir() ? path + QStringLiteral("/SKILL.md") : path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The links below the folder, never followed, that lead nowhere, as relative paths.
QStringList danglingLinks(const QString& folder) {
    QStringList dangling;
    const std::filesystem::path root = QFile::encodeName(folder).toStdString();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_symlink() && !std::filesystem::exists(entry.path()))
            dangling.append(QString::fromStdString(entry.path().lexically_relative(root)));
    }
    dangling.sort();
    return dangling;
}

// Paths below the home folder and what to make there: "skill:NAME" a skill folder, "file:TEXT"
// a file, "link:TEXT" a link storing TEXT ("~" standing for the home folder), "folder" a folder.
using Layout = QMap<QString, QString>;

void build(const QString& home, const Layout& layout) {
    for (auto item = layout.cbegin(); item != layout.cend(); ++item) {
        const QString path = home + u'/' + item.key();
        const QString& what = item.value();
        if (what.startsWith(u"skill:"))
            Fixtures::makeSkill(path, what.sliced(6));
        else if (what.startsWith(u"file:"))
            Fixtures::writeFile(path, what.sliced(5).toUtf8());
        else if (what.startsWith(u"link:"))
            Fixtures::makeLink(what.sliced(5).replace(u'~', home), path);
        else
            QDir().mkpath(path);
    }
}

// What the tools read at every path below their skill folders, links followed (a few levels
// deep, so a link to a parent ends): readAt for each path, by its path below the home folder.
QMap<QString, std::optional<QByteArray>> toolView(const QString& home) {
    QMap<QString, std::optional<QByteArray>> view;
    const std::function<void(const QString&, int)> walk = [&](const QString& folder, int depth) {
        for (const QString& name : entriesOf(folder)) {
            const QString path = folder + u'/' + name;
            view.insert(path.mid(home.size() + 1), readAt(path));
            if (depth < 4 && QFileInfo(path).isDir())
                walk(path, depth + 1);
        }
    };
    for (const QString& toolFolder : RootDiscoveryService::toolSkillDirectories(home))
        walk(toolFolder, 0);
    return view;
}

// The paths below the home folder whose reading changed: what a tool read there before it
// reads now. New paths are not compared.
QStringList changedReads(const QMap<QString, std::optional<QByteArray>>& before,
                         const QMap<QString, std::optional<QByteArray>>& now) {
    QStringList changed;
    for (auto read = before.cbegin(); read != before.cend(); ++read) {
        if (now.value(read.key()) != read.value())
            changed.append(read.key());
    }
    return changed;
}

// Where the path leads, every link on the way followed as far as it goes: for a path that reads
// nothing, the place where nothing is.
QString whereItEnds(const QString& path) {
    QString end = resolvedPath(path);
    for (int hops = 0; hops < 40; ++hops) {
        // Resolving stops at the first link leading nowhere: follow it.
        QString prefix;
        for (const QString& name : end.split(u'/', Qt::SkipEmptyParts)) {
            prefix += u'/' + name;
            if (isSymbolicLink(prefix) && !itemExists(prefix))
                break;
        }
        if (!isSymbolicLink(prefix))
            return end;
        end = resolvedPath(linkTarget(prefix).value_or(prefix) + end.sliced(prefix.size()));
    }
    return end;
}

// The dangling links below the home folder, those in the library named by the tool path that
// leads to them, as the tools see them.
QStringList danglingLinksSeenByTools(const QString& home) {
    const QString library = home + QStringLiteral("/.vesk/skills/");
    QMap<QString, QString> toolPathOf;
    for (const QString& toolFolder : RootDiscoveryService::toolSkillDirectories(home)) {
        for (const QString& name : entriesOf(toolFolder)) {
            const QString link = Fixtures::storedLink(toolFolder + u'/' + name);
            if (link.startsWith(library))
                toolPathOf.insert(link.mid(home.size() + 1),
                                  (toolFolder + u'/' + name).mid(home.size() + 1));
        }
    }
    QStringList dangling;
    for (QString path : danglingLinks(home)) {
        for (auto moved = toolPathOf.cbegin(); moved != toolPathOf.cend(); ++moved) {
            if (path.startsWith(moved.key() + u'/'))
                path = moved.value() + path.sliced(moved.key().size());
        }
        dangling.append(path);
    }
    dangling.sort();
    return dangling;
}

// The library entries that read a skill no tool path of their name read before (a numbered
// name counting as its own name): a library entry holds the skill of the tool path it came from.
QStringList
libraryEntriesReadingAnotherSkill(const QString& home,
                                  const QMap<QString, std::optional<QByteArray>>& before) {
    const QString library = home + QStringLiteral("/.vesk/skills");
    static const QRegularExpression numbered(QStringLiteral("-migrated-[0-9]+$"));
    QStringList wrong;
    for (const QString& name : entriesOf(library)) {
        const std::optional<QByteArray> read = readAt(library + u'/' + name);
        if (!read || name.startsWith(u'.'))
            continue;
        const QString own = QString(name).remove(numbered);
        bool found = false;
        for (auto earlier = before.cbegin(); earlier != before.cend() && !found; ++earlier)
            found = lastPathComponent(earlier.key()) == own && earlier.value() == read;
        if (!found)
            wrong.append(name);
    }
    return wrong;
}

// The live links in the library that store a path into a tool's skill folder: read through the
// tool's folder, they would follow whatever the tool keeps there later. (A dangling one keeps
// leading where it led from the tool's folder, to nothing.)
QStringList libraryLinksIntoToolFolders(const QString& home) {
    const QString library = home + QStringLiteral("/.vesk/skills");
    QStringList toolFolders;
    for (const QString& toolFolder : RootDiscoveryService::toolSkillDirectories(home)) {
        if (!isSameOrInside(resolvedPath(toolFolder), resolvedPath(library)))
            toolFolders << toolFolder << resolvedPath(toolFolder);
    }
    QStringList links;
    const std::filesystem::path root = QFile::encodeName(library).toStdString();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_symlink())
            continue;
        const QString link = QFile::decodeName(QByteArray::fromStdString(entry.path().string()));
        const std::optional<QString> target = linkTarget(link);
        if (!target || !itemExists(link))
            continue;
        if (std::any_of(toolFolders.cbegin(), toolFolders.cend(),
                        [&](const QString& folder) { return isSameOrInside(*target, folder); }))
            links.append(link.mid(library.size() + 1) + QStringLiteral(" -> ") + *target);
    }
    return links;
}

// Thrown after a chosen step, as if the sync had stopped there: nothing catches it on the way.
struct Stopped {};

// The file systems a sync runs on.
enum class FileSystems {
    one,
    // The application folder (and the library in it) lies on another one than the tools'
    // folders.
    libraryOnAnother,
    // One that cannot trade two entries.
    oneWithoutExchange,
};

// The sync's renames on those file systems: a rename between the application folder and a
// tool's folder fails as rename(2) fails across file systems, an exchange as it fails where the
// file system cannot do it.
FirstLaunchSkillMigrationService::Renamer renamerOn(FileSystems fileSystems, const QString& home) {
    if (fileSystems == FileSystems::one)
        return renameItem;
    if (fileSystems == FileSystems::oneWithoutExchange) {
        return [](const QString& source, const QString& destination, RenameMode mode) {
            if (mode == RenameMode::exchange)
                throw FileSystemError(destination,
                                      std::make_error_code(std::errc::invalid_argument));
            renameItem(source, destination, mode);
        };
    }
    return [home](const QString& source, const QString& destination, RenameMode mode) {
        const QString application = resolvedPath(home + QStringLiteral("/.vesk"));
        const auto inApplicationFolder = [&](const QString& path) {
            return isSameOrInside(resolvedPath(parentFolder(path)), application);
        };
        if (inApplicationFolder(source) != inApplicationFolder(destination))
            throw FileSystemError(destination, std::make_error_code(std::errc::cross_device_link));
        renameItem(source, destination, mode);
    };
}

// The real folders (no links) in the tools' skill folders, which a sync moves into the library.
QStringList realFoldersOfTools(const QString& home) {
    QStringList realFolders;
    for (const QString& toolFolder : RootDiscoveryService::toolSkillDirectories(home)) {
        for (const QString& name : entriesOf(toolFolder)) {
            const QString path = toolFolder + u'/' + name;
            if (!isSymbolicLink(path) && QFileInfo(path).isDir())
                realFolders.append(path);
        }
    }
    return realFolders;
}

// The file systems the tables run every layout on, by name.
QList<std::pair<const char*, FileSystems>> fileSystemsToRunOn() {
    return {{"one file system", FileSystems::one},
            {"library on another file system", FileSystems::libraryOnAnother},
            {"one file system without exchange", FileSystems::oneWithoutExchange}};
}

// The hidden entries below the folders, not following links, by their paths.
QStringList hiddenEntriesBelow(const QStringList& folders) {
    QStringList hidden;
    for (const QString& folder : folders) {
        if (QFileInfo(folder).isDir()) {
            for (const QString& entry : hiddenEntries(folder))
                hidden.append(folder + u'/' + entry);
        }
    }
    return hidden;
}

} // namespace

Q_DECLARE_METATYPE(SkillMigrationResult)
Q_DECLARE_METATYPE(FileSystems)

namespace QTest {
template <> char* toString(const SkillMigrationResult& result) {
    return qstrdup(QStringLiteral("(%1 migrated, %2 linked)")
                       .arg(result.migrated)
                       .arg(result.linked)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestFirstLaunchMigration : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void skipsMissingToolFolders();
    void failsWhenTheLibraryCannotBeCreated();
    void movesEveryChildFolderAndLeavesALink();
    void leavesWhatIsNoFolderAlone_data();
    void leavesWhatIsNoFolderAlone();
    void sameNameInSeveralToolsGetsNumberedNames();
    void secondRunOnlyCountsLinks();
    void secondRunKeepsNumberedNames();
    void toolFolderLinkedToTheLibraryOnlyCountsLinks();
    void libraryLinkPointingBackIsReplacedByTheFolder();
    void childLinkMovesAsALink();
    void everyToolPathReadsWhatItReadBefore_data();
    void everyToolPathReadsWhatItReadBefore();
    void syncStoppedAfterAnyStepIsFinishedByTheNext_data();
    void syncStoppedAfterAnyStepIsFinishedByTheNext();
    void folderStaysWhenItsLinkCannotBeMade_data();
    void folderStaysWhenItsLinkCannotBeMade();
    void folderThatCannotMoveBackIsReported();
    void setAsideFolderIsKeptWhenItsPlaceIsTaken();
    void syncStoppedAtItsPlaceholderIsFinished();
    void earlierStagedLinksAreCleared_data();
    void earlierStagedLinksAreCleared();
    void libraryReachedThroughAToolFolderKeepsTheSkills();
    void movesAcrossFileSystems();

private:
    SkillMigrationResult migrate() const {
        return FirstLaunchSkillMigrationService(m_home).migrateExistingSkills();
    }
    QString tool(const QString& relative) const { return m_home + u'/' + relative; }
    static Layout stoppedSyncLayout();
    static Layout linkChildLayout();
    static Layout linkedFromAnotherToolLayout();
    // True when the temporary folder lies on another file system than the home folder.
    bool onAnotherFileSystem(const QTemporaryDir& other) const {
        struct stat home {};
        struct stat elsewhere {};
        return other.isValid() && ::stat(QFile::encodeName(m_home).constData(), &home) == 0 &&
               ::stat(QFile::encodeName(other.path()).constData(), &elsewhere) == 0 &&
               home.st_dev != elsewhere.st_dev;
    }

    std::unique_ptr<TestEnvironment> m_env;
    QString m_home;
    QString m_library;
    QString m_codex;
    QString m_claude;
    QString m_cursor;
};

void TestFirstLaunchMigration::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_home = m_env->home();
    m_library = m_home + QStringLiteral("/.vesk/skills");
    m_codex = tool(QStringLiteral(".codex/skills"));
    m_claude = tool(QStringLiteral(".claude/skills"));
    m_cursor = tool(QStringLiteral(".cursor/skills"));
}

void TestFirstLaunchMigration::cleanup() {
    m_env.reset();
}

void TestFirstLaunchMigration::skipsMissingToolFolders() {
    Fixtures::writeFile(m_claude, "a file where a folder belongs");
    Fixtures::makeSkill(m_home + QStringLiteral("/.claude/commands/a"), "Not migrated");

    QCOMPARE(migrate(), (SkillMigrationResult{0, 0}));
    QVERIFY(QFileInfo(m_library).isDir());
    QVERIFY(QFileInfo(m_home + QStringLiteral("/.claude/commands/a")).isDir());
    QCOMPARE(entriesOf(m_library), QStringList());
}

void TestFirstLaunchMigration::failsWhenTheLibraryCannotBeCreated() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::writeFile(m_home + QStringLiteral("/.vesk"), "a file where a folder belongs");

    try {
        migrate();
        QFAIL("the migration succeeded");
    } catch (const VeskError& error) {
        QCOMPARE(error.message(), m_library + QStringLiteral(": Not a directory"));
    }
    QVERIFY(!isSymbolicLink(m_codex + QStringLiteral("/a")));
}

void TestFirstLaunchMigration::movesEveryChildFolderAndLeavesALink() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A", "First",
                        {{QStringLiteral("scripts/.env"), "hidden inside\n"}});
    Fixtures::makeSkill(m_codex + QStringLiteral("/.hidden"), "Hidden");
    Fixtures::writeFile(m_codex + QStringLiteral("/notes.md"), "notes");

    QCOMPARE(migrate(), (SkillMigrationResult{2, 2}));

    for (const QString& name : {QStringLiteral("a"), QStringLiteral(".hidden")}) {
        const QString moved = m_library + u'/' + name;
        QVERIFY(!isSymbolicLink(moved));
        QVERIFY(QFileInfo(moved + QStringLiteral("/SKILL.md")).isFile());
        QCOMPARE(storedLink(m_codex + u'/' + name), moved);
    }
    QCOMPARE(Fixtures::readFile(m_library + QStringLiteral("/a/scripts/.env")), "hidden inside\n");
    QCOMPARE(Fixtures::readFile(m_codex + QStringLiteral("/notes.md")), "notes");
    QVERIFY(!isSymbolicLink(m_codex + QStringLiteral("/notes.md")));
}

void TestFirstLaunchMigration::leavesWhatIsNoFolderAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain file") << "file";
    QTest::newRow("link to a file") << "file link";
    QTest::newRow("dangling link") << "dangling link";
}

void TestFirstLaunchMigration::leavesWhatIsNoFolderAlone() {
    QFETCH(QString, kind);
    const QString child = m_claude + QStringLiteral("/x");
    const QString file = m_home + QStringLiteral("/file.txt");
    Fixtures::writeFile(file, "text");
    if (kind == u"file")
        Fixtures::writeFile(child, "text");
    else if (kind == u"file link")
        Fixtures::makeLink(file, child);
    else
        Fixtures::makeLink(m_home + QStringLiteral("/gone"), child);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 0}));
    QVERIFY(isSymbolicLink(child) || QFileInfo(child).isFile());
    QCOMPARE(entriesOf(m_library), QStringList());
}

void TestFirstLaunchMigration::sameNameInSeveralToolsGetsNumberedNames() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "From Codex");
    Fixtures::makeSkill(m_claude + QStringLiteral("/a"), "From Claude");
    Fixtures::makeSkill(m_cursor + QStringLiteral("/a"), "From Cursor");

    QCOMPARE(migrate(), (SkillMigrationResult{3, 3}));

    QCOMPARE(entriesOf(m_library), (QStringList{"a", "a-migrated-2", "a-migrated-3"}));
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
    QCOMPARE(storedLink(m_claude + QStringLiteral("/a")),
             m_library + QStringLiteral("/a-migrated-2"));
    QCOMPARE(storedLink(m_cursor + QStringLiteral("/a")),
             m_library + QStringLiteral("/a-migrated-3"));
    QCOMPARE(skillText(m_library + QStringLiteral("/a-migrated-2")),
             Fixtures::skillDocument("From Claude", "A test skill"));
}

void TestFirstLaunchMigration::secondRunOnlyCountsLinks() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::makeSkill(m_codex + QStringLiteral("/b"), "B");
    Fixtures::makeSkill(tool(QStringLiteral(".cursor/skills-cursor/c")), "C");
    QCOMPARE(migrate(), (SkillMigrationResult{3, 3}));
    const QStringList library = entriesOf(m_library);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 3}));
    QCOMPARE(entriesOf(m_library), library);
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
}

void TestFirstLaunchMigration::secondRunKeepsNumberedNames() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/pdf"), "From Codex");
    Fixtures::makeSkill(m_claude + QStringLiteral("/pdf"), "From Claude");
    // Links the user made by hand into the library, under another name, and to the library
    // itself, which moved into it would link to itself.
    Fixtures::makeSkill(m_library + QStringLiteral("/review"), "Review");
    Fixtures::makeLink(m_library + QStringLiteral("/review"), m_cursor + QStringLiteral("/check"));
    Fixtures::makeLink(m_library, m_cursor + QStringLiteral("/all"));
    QCOMPARE(migrate(), (SkillMigrationResult{2, 4}));
    const QStringList library = entriesOf(m_library);
    QCOMPARE(library, (QStringList{"pdf", "pdf-migrated-2", "review"}));
    const QStringList links{m_codex + QStringLiteral("/pdf"), m_claude + QStringLiteral("/pdf"),
                            m_cursor + QStringLiteral("/check"), m_cursor + QStringLiteral("/all")};
    QStringList targets;
    for (const QString& link : links)
        targets.append(storedLink(link));

    QCOMPARE(migrate(), (SkillMigrationResult{0, 4}));
    QCOMPARE(entriesOf(m_library), library);
    for (qsizetype i = 0; i < links.size(); ++i)
        QCOMPARE(storedLink(links[i]), targets[i]);
    QCOMPARE(storedLink(m_claude + QStringLiteral("/pdf")),
             m_library + QStringLiteral("/pdf-migrated-2"));
    QVERIFY(!isSymbolicLink(m_library + QStringLiteral("/pdf-migrated-2")));
    QCOMPARE(skillText(m_library + QStringLiteral("/pdf-migrated-2")),
             Fixtures::skillDocument("From Claude", "A test skill"));
}

void TestFirstLaunchMigration::toolFolderLinkedToTheLibraryOnlyCountsLinks() {
    Fixtures::makeSkill(m_library + QStringLiteral("/a"), "A");
    Fixtures::makeSkill(m_library + QStringLiteral("/b"), "B");
    Fixtures::makeLink(m_library, m_codex);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 2}));
    QCOMPARE(entriesOf(m_library), (QStringList{"a", "b"}));
    QVERIFY(!isSymbolicLink(m_library + QStringLiteral("/a")));
}

void TestFirstLaunchMigration::libraryLinkPointingBackIsReplacedByTheFolder() {
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::makeLink(m_codex + QStringLiteral("/a"), m_library + QStringLiteral("/a"));

    QCOMPARE(migrate(), (SkillMigrationResult{1, 1}));
    QVERIFY(!isSymbolicLink(m_library + QStringLiteral("/a")));
    QCOMPARE(skillText(m_library + QStringLiteral("/a")),
             Fixtures::skillDocument("A", "A test skill"));
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
}

void TestFirstLaunchMigration::childLinkMovesAsALink() {
    const QString outside = Fixtures::makeSkill(m_home + QStringLiteral("/projects/a"), "A");
    Fixtures::makeLink(outside, m_codex + QStringLiteral("/a"));

    QCOMPARE(migrate(), (SkillMigrationResult{1, 1}));
    QCOMPARE(storedLink(m_library + QStringLiteral("/a")), outside);
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
    QCOMPARE(skillText(outside), Fixtures::skillDocument("A", "A test skill"));
}

void TestFirstLaunchMigration::everyToolPathReadsWhatItReadBefore_data() {
    QTest::addColumn<Layout>("layout");
    // Copies that installs record, below the home folder.
    QTest::addColumn<QStringList>("recordedCopies");
    QTest::addColumn<FileSystems>("fileSystems");
    const auto addRows = [](const char* name, const Layout& layout, const QStringList& copies) {
        for (const auto& [fileSystemsName, fileSystems] : fileSystemsToRunOn())
            QTest::addRow("%s, %s", name, fileSystemsName) << layout << copies << fileSystems;
    };
    addRows("a real folder", Layout{{".codex/skills/a", "skill:A"}}, QStringList());
    addRows("a file", Layout{{".codex/skills/notes.md", "file:notes"}}, QStringList());
    addRows("an absolute link",
            Layout{{".codex/skills/a", "link:~/projects/a"}, {"projects/a", "skill:A"}},
            QStringList());
    addRows(
        "a relative link leading out of the tool folder",
        Layout{{".claude/skills/pdf", "link:../shared/pdf"}, {".claude/shared/pdf", "skill:Pdf"}},
        QStringList());
    addRows("a relative link inside the tool folder, another tool holding the name",
            Layout{{".codex/skills/pdf", "skill:Codex pdf"},
                   {".claude/skills/pdf", "skill:Claude pdf"},
                   {".claude/skills/pdf-latest", "link:pdf"}},
            QStringList());
    addRows("a link into the library",
            Layout{{".vesk/skills/review", "skill:Review"},
                   {".cursor/skills/check", "link:../../.vesk/skills/review"}},
            QStringList());
    addRows(
        "a library entry leading back to the tool's folder",
        Layout{{".codex/skills/a", "skill:A"}, {".vesk/skills/a", "link:../../.codex/skills/a"}},
        QStringList());
    addRows("a tool folder that is a link",
            Layout{{".claude/skills", "link:../dotfiles/claude/skills"},
                   {"dotfiles/claude/skills/pdf", "link:../../../projects/pdf"},
                   {"dotfiles/claude/skills/own", "skill:Own"},
                   {"projects/pdf", "skill:Pdf"}},
            QStringList());
    addRows("the library behind a link",
            Layout{{".vesk", "link:store/deep/vesk"},
                   {"store/deep/vesk/skills", "folder"},
                   {".codex/skills/a", "link:../../projects/a"},
                   {"projects/a", "skill:A"}},
            QStringList());
    addRows("a dangling link", Layout{{".codex/skills/gone", "link:../../nowhere"}}, QStringList());
    addRows("a folder whose SKILL.md leads out of it",
            Layout{{".claude/skills/pdf/SKILL.md", "link:../../shared/pdf.md"},
                   {".claude/shared/pdf.md", "file:---\nname: Shared\n---\n"}},
            QStringList());
    addRows("a folder whose links stay inside it",
            Layout{{".claude/skills/pdf/SKILL.md", "link:docs/../pdf.md"},
                   {".claude/skills/pdf/pdf.md", "file:---\nname: Inside\n---\n"},
                   {".claude/skills/pdf/docs", "folder"}},
            QStringList());
    addRows("a dangling relative link inside a folder, another tool holding its name",
            Layout{{".claude/skills/pdf", "skill:Claude pdf"},
                   {".claude/skills/pdf/ref", "link:../other"},
                   {".codex/skills/other", "skill:Codex other"}},
            QStringList());
    addRows("an install's missing copy, the user's own folder at one of its link places",
            Layout{{".codex/skills/review", "skill:My review"},
                   {".claude/skills/review", "link:~/.vesk/skills/review"},
                   {".cursor/skills/review", "link:~/.vesk/skills/review"}},
            QStringList{".vesk/skills/review"});
    addRows("a library entry leading nowhere, a tool linked to it, another holding its name",
            Layout{{".vesk/skills/x", "link:~/projects/x"},
                   {".claude/skills/x", "link:~/.vesk/skills/x"},
                   {".codex/skills/x", "skill:Codex x"}},
            QStringList());
    addRows("a tool linked to a missing library entry, another tool holding its name",
            Layout{{".claude/skills/x", "link:../../.vesk/skills/x"},
                   {".codex/skills/x", "skill:Codex x"},
                   {".vesk/skills", "folder"}},
            QStringList());
    addRows("an install's missing copy with a numbered name",
            Layout{{".codex/skills/review", "skill:My review"},
                   {".claude/skills/review", "skill:Claude review"},
                   {".cursor/skills/review", "link:~/.vesk/skills/review-migrated-2"}},
            QStringList{".vesk/skills/review-migrated-2"});
}

// After the sync every tool path reads what it read before, or nothing where it read nothing,
// no link leads nowhere that led somewhere, every real folder of a tool moved into the library,
// no link in the library leads back into a tool's folder, and no copy an install records was
// made.
void TestFirstLaunchMigration::everyToolPathReadsWhatItReadBefore() {
    QFETCH(Layout, layout);
    QFETCH(QStringList, recordedCopies);
    QFETCH(FileSystems, fileSystems);
    build(m_home, layout);
    QStringList copies;
    for (const QString& copy : std::as_const(recordedCopies))
        copies.append(m_home + u'/' + copy);
    const QStringList realFolders = realFoldersOfTools(m_home);
    const auto reads = toolView(m_home);
    const QStringList danglingBefore = danglingLinksSeenByTools(m_home);

    FirstLaunchSkillMigrationService(m_home, createSymbolicLink, {}, renamerOn(fileSystems, m_home))
        .migrateExistingSkills(copies);

    QCOMPARE(changedReads(reads, toolView(m_home)), QStringList());
    QCOMPARE(danglingLinksSeenByTools(m_home), danglingBefore);
    for (const QString& folder : std::as_const(realFolders))
        QVERIFY2(isSameOrInside(storedLink(folder), m_library), qPrintable(folder));
    QCOMPARE(libraryLinksIntoToolFolders(m_home), QStringList());
    for (const QString& copy : std::as_const(copies))
        QVERIFY2(!isSymbolicLink(copy) && !itemExists(copy), qPrintable(copy));
}

// A layout with each kind of child a sync moves: real folders, a name two tools hold, a
// relative link to a sibling, a folder with a relative link leading out of it and a dangling
// one, an absolute link, a library entry leading back to its tool's folder. No hidden entries.
Layout TestFirstLaunchMigration::stoppedSyncLayout() {
    return Layout{{".codex/skills/pdf", "skill:Codex pdf"},
                  {".codex/skills/other", "skill:Codex other"},
                  {".codex/skills/a", "skill:A"},
                  {".vesk/skills/a", "link:../../.codex/skills/a"},
                  {".claude/skills/pdf", "skill:Claude pdf"},
                  {".claude/skills/pdf-latest", "link:pdf"},
                  {".claude/skills/notes", "skill:Notes"},
                  {".claude/skills/notes/ref", "link:../pdf"},
                  {".claude/skills/notes/gone", "link:../other"},
                  {".cursor/skills/b", "link:~/projects/b"},
                  {"projects/b", "skill:B"}};
}

// A tool holding only a relative link to a skill elsewhere.
Layout TestFirstLaunchMigration::linkChildLayout() {
    return Layout{{".codex/skills/alpha-link", "link:../../projects/alpha"},
                  {"projects/alpha", "skill:Alpha"}};
}

// One skill in two tools: Codex, migrated first, links to Claude's folder.
Layout TestFirstLaunchMigration::linkedFromAnotherToolLayout() {
    return Layout{{".codex/skills/alpha", "link:../../.claude/skills/alpha"},
                  {".claude/skills/alpha", "skill:Alpha"}};
}

void TestFirstLaunchMigration::syncStoppedAfterAnyStepIsFinishedByTheNext_data() {
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<FileSystems>("fileSystems");
    QTest::addColumn<int>("stopAfter");
    const QList<std::pair<const char*, Layout>> layouts{
        {"every kind of child", stoppedSyncLayout()},
        {"a link child", linkChildLayout()},
        {"a folder linked from another tool", linkedFromAnotherToolLayout()}};
    for (const auto& [layoutName, layout] : layouts) {
        for (const auto& [fileSystemsName, system] : fileSystemsToRunOn()) {
            // As many rows as an uninterrupted sync of the layout takes steps.
            int steps = 0;
            {
                const TestEnvironment scratch;
                build(scratch.home(), layout);
                FirstLaunchSkillMigrationService(
                    scratch.home(), createSymbolicLink, [&] { ++steps; },
                    renamerOn(system, scratch.home()))
                    .migrateExistingSkills();
            }
            QVERIFY(steps >= 3);
            for (int step = 1; step <= steps; ++step)
                QTest::addRow("%s, %s, stopped after step %d", layoutName, fileSystemsName, step)
                    << layout << system << step;
        }
    }
}

// A sync stopped after any step leaves every tool reading what it read and no library entry
// reading another skill, also for a restart that runs no sync; the next start's sync then
// finishes the work and leaves nothing it staged.
void TestFirstLaunchMigration::syncStoppedAfterAnyStepIsFinishedByTheNext() {
    QFETCH(Layout, layout);
    QFETCH(FileSystems, fileSystems);
    QFETCH(int, stopAfter);
    build(m_home, layout);
    const auto reads = toolView(m_home);
    const QStringList danglingBefore = danglingLinksSeenByTools(m_home);
    QStringList toolFolders;
    for (const QString& toolFolder : RootDiscoveryService::toolSkillDirectories(m_home)) {
        if (QFileInfo(toolFolder).isDir())
            toolFolders.append(toolFolder);
    }
    const QStringList realFolders = realFoldersOfTools(m_home);
    const auto sync = [&](FirstLaunchSkillMigrationService::StepObserver afterStep) {
        return FirstLaunchSkillMigrationService(m_home, createSymbolicLink, std::move(afterStep),
                                                renamerOn(fileSystems, m_home))
            .migrateExistingSkills();
    };

    int steps = 0;
    try {
        sync([&] {
            if (++steps == stopAfter)
                throw Stopped();
        });
    } catch (const Stopped&) {
    }
    const QStringList changed = changedReads(reads, toolView(m_home));
    if (fileSystems == FileSystems::oneWithoutExchange) {
        // Without an exchange no folder turns into a link in one step: for the one step an item
        // is set aside, what leads to it reads nothing, and nothing reads another skill.
        QStringList leadTo;
        for (const QString& path : changed) {
            QVERIFY2(!readAt(tool(path)), qPrintable(path));
            leadTo.append(whereItEnds(tool(path)));
        }
        std::sort(leadTo.begin(), leadTo.end(),
                  [](const QString& a, const QString& b) { return a.size() < b.size(); });
        for (const QString& path : std::as_const(leadTo)) {
            QVERIFY2(!isSymbolicLink(leadTo.first()) && !itemExists(leadTo.first()),
                     qPrintable(leadTo.first()));
            QVERIFY2(isSameOrInside(path, leadTo.first()), qPrintable(path));
        }
    } else {
        QCOMPARE(changed, QStringList());
    }
    QCOMPARE(libraryEntriesReadingAnotherSkill(m_home, reads), QStringList());

    sync({});

    QCOMPARE(changedReads(reads, toolView(m_home)), QStringList());
    QCOMPARE(toolView(m_home).keys(), reads.keys());
    QCOMPARE(libraryEntriesReadingAnotherSkill(m_home, reads), QStringList());
    QCOMPARE(danglingLinksSeenByTools(m_home), danglingBefore);
    QCOMPARE(libraryLinksIntoToolFolders(m_home), QStringList());
    QCOMPARE(hiddenEntriesBelow(QStringList(toolFolders) << m_library), QStringList());
    for (const QString& folder : std::as_const(realFolders))
        QVERIFY2(isSameOrInside(storedLink(folder), m_library), qPrintable(folder));
    QCOMPARE(sync({}).migrated, 0);
}

void TestFirstLaunchMigration::folderStaysWhenItsLinkCannotBeMade_data() {
    QTest::addColumn<bool>("acrossFileSystems");
    QTest::newRow("library on the same file system") << false;
    QTest::newRow("library on another file system") << true;
}

void TestFirstLaunchMigration::folderStaysWhenItsLinkCannotBeMade() {
    QFETCH(bool, acrossFileSystems);
    QTemporaryDir other(QStringLiteral("/dev/shm/vesk-migration-XXXXXX"));
    if (acrossFileSystems) {
        if (!onAnotherFileSystem(other))
            QSKIP("no second file system to move to");
        Fixtures::makeLink(other.path(), m_home + QStringLiteral("/.vesk"));
    }
    const QString child = m_codex + QStringLiteral("/a");
    Fixtures::makeSkill(child, "A");
    QString failed;
    FirstLaunchSkillMigrationService service(m_home, [&](const QString& link, const QString&) {
        // Only the link the tool is to read fails: on one file system it is made in the
        // library and traded into place, on two it is made in the tool's folder.
        if (acrossFileSystems ? isSameOrInside(link, m_codex) : link.startsWith(m_library)) {
            failed = link;
            throw FileSystemError(link, QStringLiteral("Operation not permitted"));
        }
        createSymbolicLink(link, m_library + QStringLiteral("/a"));
    });

    try {
        service.migrateExistingSkills();
        QFAIL("the migration succeeded");
    } catch (const VeskError& error) {
        QCOMPARE(error.message(), failed + QStringLiteral(": Operation not permitted"));
    }
    if (!acrossFileSystems)
        QCOMPARE(failed, m_library + QStringLiteral("/a"));
    QVERIFY(!isSymbolicLink(child));
    QCOMPARE(skillText(child), Fixtures::skillDocument("A", "A test skill"));
    QCOMPARE(entriesOf(m_library), QStringList());
}

// On a file system that cannot trade two entries the folder is set aside before its link takes
// its place; something takes the place meanwhile, so the link cannot, nor can the folder go
// back: the message says where the skill is now.
void TestFirstLaunchMigration::folderThatCannotMoveBackIsReported() {
    const QString child = m_codex + QStringLiteral("/a");
    Fixtures::makeSkill(child, "A");
    const auto withoutExchange = renamerOn(FileSystems::oneWithoutExchange, m_home);
    FirstLaunchSkillMigrationService service(
        m_home, createSymbolicLink, {},
        [&](const QString& source, const QString& destination, RenameMode mode) {
            if (destination == child && mode == RenameMode::keep && isSymbolicLink(source))
                Fixtures::writeFile(child, "in the way");
            withoutExchange(source, destination, mode);
        });

    QString message;
    try {
        service.migrateExistingSkills();
        QFAIL("the migration succeeded");
    } catch (const VeskError& error) {
        message = error.message();
    }
    const QString reported = child +
                             QStringLiteral(": File exists\n\nThe skill could not be "
                                            "moved back to ") +
                             child + QStringLiteral(" and stays at ");
    QVERIFY2(message.startsWith(reported), qPrintable(message));
    const QString stays = message.sliced(reported.size()).section(QStringLiteral(": "), 0, 0);
    QCOMPARE(skillText(stays), Fixtures::skillDocument("A", "A test skill"));
    QCOMPARE(Fixtures::readFile(child), "in the way");
}

// A sync stopped while a folder is set aside, on a file system that cannot trade two entries, and
// another folder put at its place before the next sync: both stay for the tool to read.
void TestFirstLaunchMigration::setAsideFolderIsKeptWhenItsPlaceIsTaken() {
    const QString child = m_codex + QStringLiteral("/a");
    Fixtures::makeSkill(child, "A");
    const auto withoutExchange = renamerOn(FileSystems::oneWithoutExchange, m_home);
    try {
        FirstLaunchSkillMigrationService(
            m_home, createSymbolicLink, {},
            [&](const QString& source, const QString& destination, RenameMode mode) {
                withoutExchange(source, destination, mode);
                if (source == child)
                    throw Stopped();
            })
            .migrateExistingSkills();
        QFAIL("the folder was not set aside");
    } catch (const Stopped&) {
    }
    QVERIFY(!readAt(child));
    Fixtures::makeSkill(child, "New A");

    FirstLaunchSkillMigrationService(m_home, createSymbolicLink, {}, withoutExchange)
        .migrateExistingSkills();

    QCOMPARE(readAt(child), Fixtures::skillDocument("New A", "A test skill"));
    QCOMPARE(readAt(child + QStringLiteral("-migrated-2")),
             Fixtures::skillDocument("A", "A test skill"));
}

// An earlier version, moving Claude's folder to the library name that Codex's link leads to,
// took that name with a link leading to itself and stopped before the folder traded places with
// it: Codex read nothing since. The next sync moves the folder there, as the stopped one would.
void TestFirstLaunchMigration::syncStoppedAtItsPlaceholderIsFinished() {
    build(m_home, Layout{{".codex/skills/alpha", "link:~/.vesk/skills/alpha"},
                         {".vesk/skills/alpha", "link:~/.vesk/skills/alpha"},
                         {".claude/skills/alpha", "skill:Alpha"}});
    const QByteArray alpha = skillText(tool(QStringLiteral(".claude/skills/alpha")));

    migrate();

    QCOMPARE(storedLink(tool(QStringLiteral(".claude/skills/alpha"))),
             m_library + QStringLiteral("/alpha"));
    QCOMPARE(readAt(tool(QStringLiteral(".codex/skills/alpha"))), alpha);
    QCOMPARE(entriesOf(m_library), QStringList{QStringLiteral("alpha")});
}

void TestFirstLaunchMigration::earlierStagedLinksAreCleared_data() {
    QTest::addColumn<Layout>("layout");
    // The links an earlier version staged, below the home folder.
    QTest::addColumn<QStringList>("staged");
    QTest::newRow("in its staging folder")
        << Layout{{".codex/skills/a", "skill:A"},
                  {".vesk/.sync-staging/.a.link-0123abcd", "link:~/.vesk/skills/a"}}
        << QStringList{".vesk/.sync-staging"};
    QTest::newRow("beside a tool's link, its library entry made")
        << Layout{{".codex/skills/alpha-link", "link:../../projects/alpha"},
                  {".codex/skills/.alpha-link.link-89abcdef", "link:~/.vesk/skills/alpha-link"},
                  {".vesk/skills/alpha-link", "link:~/projects/alpha"},
                  {"projects/alpha", "skill:Alpha"}}
        << QStringList{".codex/skills/.alpha-link.link-89abcdef"};
    QTest::newRow("inside a tool's folder")
        << Layout{{".claude/skills/notes", "skill:Notes"},
                  {".claude/skills/notes/docs/.shared.link-0a1b2c3d", "link:~/shared"},
                  {"shared", "folder"}}
        << QStringList{".claude/skills/notes/docs/.shared.link-0a1b2c3d"};
    QTest::newRow("inside a skill an earlier sync moved into the library")
        << Layout{{".vesk/skills/notes", "skill:Notes"},
                  {".vesk/skills/notes/docs/.shared.link-0a1b2c3d", "link:~/shared"},
                  {".claude/skills/notes", "link:~/.vesk/skills/notes"},
                  {"shared", "folder"}}
        << QStringList{".vesk/skills/notes/docs/.shared.link-0a1b2c3d"};
}

// A stopped sync of an earlier version left links in its staging folder and beside the places
// it was putting links in: the next sync clears them, and keeps what only looks like them.
void TestFirstLaunchMigration::earlierStagedLinksAreCleared() {
    QFETCH(Layout, layout);
    QFETCH(QStringList, staged);
    const Layout lookalikes{{".claude/skills/own/.keep.link-notes", "link:SKILL.md"},
                            {".claude/skills/own/.data.link-0123abcd", "file:data"},
                            {".claude/skills/own", "skill:Own"}};
    build(m_home, layout);
    build(m_home, lookalikes);

    migrate();

    for (const QString& path : std::as_const(staged))
        QVERIFY2(!isSymbolicLink(tool(path)) && !itemExists(tool(path)), qPrintable(path));
    QCOMPARE(hiddenEntriesBelow({m_codex, m_claude, m_cursor, m_library}),
             (QStringList{m_library + QStringLiteral("/own/.data.link-0123abcd"),
                          m_library + QStringLiteral("/own/.keep.link-notes")}));
    QCOMPARE(readAt(m_library + QStringLiteral("/own/.keep.link-notes")),
             skillText(m_library + QStringLiteral("/own")));
}

void TestFirstLaunchMigration::libraryReachedThroughAToolFolderKeepsTheSkills() {
    // The user pointed the library at the Codex folder: its entries are the skills themselves.
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A");
    Fixtures::makeLink(m_codex, m_library);

    QCOMPARE(migrate(), (SkillMigrationResult{0, 0}));
    QVERIFY(!isSymbolicLink(m_codex + QStringLiteral("/a")));
    QCOMPARE(skillText(m_codex + QStringLiteral("/a")),
             Fixtures::skillDocument("A", "A test skill"));
}

void TestFirstLaunchMigration::movesAcrossFileSystems() {
    QTemporaryDir other(QStringLiteral("/dev/shm/vesk-migration-XXXXXX"));
    if (!onAnotherFileSystem(other))
        QSKIP("no second file system to move to");
    Fixtures::makeLink(other.path(), m_home + QStringLiteral("/.vesk"));
    Fixtures::makeSkill(m_codex + QStringLiteral("/a"), "A", "First",
                        {{QStringLiteral("scripts/.env"), "hidden inside\n"}});

    QCOMPARE(migrate(), (SkillMigrationResult{1, 1}));
    QCOMPARE(skillText(other.path() + QStringLiteral("/skills/a")),
             Fixtures::skillDocument("A", "First"));
    QCOMPARE(Fixtures::readFile(other.path() + QStringLiteral("/skills/a/scripts/.env")),
             "hidden inside\n");
    QCOMPARE(storedLink(m_codex + QStringLiteral("/a")), m_library + QStringLiteral("/a"));
    QCOMPARE(migrate(), (SkillMigrationResult{0, 1}));
}

QTEST_GUILESS_MAIN(TestFirstLaunchMigration)
#include "tst_firstlaunchmigration.moc"
