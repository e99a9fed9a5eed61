/*
 * Tests RootDiscoveryService, which looks under a given home folder for the skill folders of
 * several tools and of Codex plugin caches, returning them as SkillRoot values. Each test builds
 * folders inside a TestEnvironment, then reduces the discovered roots to RootSummary values and
 * compares them with an expected list. Plugin caches go through latestSkillsDirectory and
 * pluginCacheCandidates, which choose one skills folder per plugin by modification time. The
 * static helpers pluginDisplayName, inferredKind and childDirectories are tested on their own.
 */
#include "library/RootDiscoveryService.h"

#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <filesystem>

namespace {

// On failure QVERIFY only returns from this helper, so the calling test goes on running.
void makeFolder(const QString& path) {
    QVERIFY(QDir().mkpath(path));
}

// Sets a folder's modification time, in seconds relative to a fixed moment.
void setModified(const QString& path, int secondsFromBase) {
    namespace fs = std::filesystem;
    // Anchoring thirty days back keeps every time set here in the past.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    std::error_code error;
    // The error_code overload reports a failure through QVERIFY2 with the system's message instead
    // of throwing.
    fs::last_write_time(QFile::encodeName(path).toStdString(),
                        base + std::chrono::seconds(secondsFromBase), error);
    QVERIFY2(!error, error.message().c_str());
}

// Holds only the fields discovery derives from a path; ids change on every call, so whole
// SkillRoot values would never compare equal.
struct RootSummary {
    QString name;
    QString path;
    SkillRootKind kind;
    std::optional<QString> note;
    bool operator==(const RootSummary&) const = default;
};

QList<RootSummary> summaries(const QList<SkillRoot>& roots) {
    QList<RootSummary> result;
    for (const SkillRoot& root : roots)
        result.append({root.name, root.path, root.kind, root.note});
    return result;
}

const QString kManagedNote =
    QStringLiteral("Auto-detected editable copies for Vesk-linked multi-app installs.");

// Lets QTest print a RootSummary when a QCOMPARE on these values fails.
char* toString(const RootSummary& root) {
    return QTest::toString(QStringLiteral("(%1, %2, %3, %4)")
                               .arg(root.name, root.path, toString(root.kind),
                                    root.note.value_or(QStringLiteral("<none>"))));
}

} // namespace

class TestRootDiscovery : public QObject {
    Q_OBJECT

private slots:
    void emptyHomeGivesNothing();
    void everyCandidateInOrder();
    void commandFolderAlone();
    void fileIsNoRootButLinkIs();
    void newestPluginVersion();
    void pluginVersionTieGoesToGreaterPathIgnoringCase();
    void pluginWithoutSkillsGivesNoCandidate();
    void hiddenCacheFoldersAreIgnored();
    void pluginDisplayName_data();
    void pluginDisplayName();
    void inferredKind_data();
    void inferredKind();
    void defaultRootPath();
};

void TestRootDiscovery::emptyHomeGivesNothing() {
    TestEnvironment environment;
    QVERIFY(RootDiscoveryService(environment.home()).discoverRoots().isEmpty());
}

void TestRootDiscovery::everyCandidateInOrder() {
    TestEnvironment environment;
    const QString home = environment.home();
    // Cursor's own folder, which Vesk links into, is no root of its own.
    for (const char* folder :
         {".cursor/skills", ".cursor/skills-cursor", ".claude/commands", ".claude/skills",
          ".codex/skills", ".trellik/skills", ".vesk/skills"})
        makeFolder(home + u'/' + QLatin1String(folder));
    makeFolder(home + "/.codex/plugins/cache/openai/build-ios-apps/1.2.0/skills");

    const RootDiscoveryService service(home);
    const QList<SkillRoot> roots = service.discoverRoots();
    const QString plugin = home + "/.codex/plugins/cache/openai/build-ios-apps/1.2.0/skills";
    // Only the managed roots, the legacy commands folder and plugin roots carry a note.
    const QList<RootSummary> expected{
        {"Vesk Managed", home + "/.vesk/skills", SkillRootKind::veskManaged, kManagedNote},
        {"Vesk Managed", home + "/.trellik/skills", SkillRootKind::veskManaged, kManagedNote},
        {"skills", home + "/.codex/skills", SkillRootKind::codexSkills, std::nullopt},
        {"skills", home + "/.claude/skills", SkillRootKind::claudeSkills, std::nullopt},
        {"commands", home + "/.claude/commands", SkillRootKind::claudeCommands,
         QStringLiteral("Legacy import-only directory")},
        {"skills", home + "/.cursor/skills", SkillRootKind::cursorSkills, std::nullopt},
        {"Codex Plugin: Build iOS Apps", plugin, SkillRootKind::codexSkills,
         QStringLiteral("Auto-detected cached skills for the Codex plugin Build iOS Apps.")},
    };
    QCOMPARE(summaries(roots), expected);
    for (const SkillRoot& root : roots) {
        QVERIFY(root.isAutoDetected);
        QVERIFY(root.isWritable);
        QVERIFY(root.enabled);
        QVERIFY(!root.lastScannedAt);
        QVERIFY(!root.scanError);
    }

    // A second call finds the same roots but gives each one a new id.
    const QList<SkillRoot> again = service.discoverRoots();
    QCOMPARE(summaries(again), expected);
    for (qsizetype i = 0; i < roots.size(); ++i)
        QVERIFY(roots[i].id != again[i].id);
}

void TestRootDiscovery::commandFolderAlone() {
    TestEnvironment environment;
    makeFolder(environment.home() + "/.claude/commands");
    const QList<SkillRoot> roots = RootDiscoveryService(environment.home()).discoverRoots();
    QCOMPARE(summaries(roots),
             (QList<RootSummary>{{"commands", environment.home() + "/.claude/commands",
                                  SkillRootKind::claudeCommands,
                                  QStringLiteral("Legacy import-only directory")}}));
}

// A plain file in a skills folder's place is skipped, while a symbolic link to a folder counts as
// a root and is reported at the link path, not at its target.
void TestRootDiscovery::fileIsNoRootButLinkIs() {
    TestEnvironment environment;
    const QString home = environment.home();
    Fixtures::writeFile(home + "/.codex/skills", "not a folder");
    makeFolder(environment.root() + "/elsewhere/cursor");
    Fixtures::makeLink(environment.root() + "/elsewhere/cursor", home + "/.cursor/skills");

    const QList<SkillRoot> roots = RootDiscoveryService(home).discoverRoots();
    QCOMPARE(summaries(roots), (QList<RootSummary>{{"skills", home + "/.cursor/skills",
                                                    SkillRootKind::cursorSkills, std::nullopt}}));
}

void TestRootDiscovery::newestPluginVersion() {
    TestEnvironment environment;
    const QString plugin = environment.home() + "/.codex/plugins/cache/market/figma-ui-kit";
    for (const char* version : {"1.0.0", "2.0.0", "3.0.0"})
        makeFolder(plugin + u'/' + QLatin1String(version));
    makeFolder(plugin + "/1.0.0/skills");
    makeFolder(plugin + "/2.0.0/skills");
    // The skills folders decide, not the version folders; 3.0.0 has no skills folder.
    setModified(plugin + "/1.0.0/skills", 100);
    setModified(plugin + "/2.0.0/skills", 200);
    setModified(plugin + "/1.0.0", 900);
    setModified(plugin + "/2.0.0", 10);
    setModified(plugin + "/3.0.0", 1000);

    const RootDiscoveryService service(environment.home());
    // 2.0.0/skills wins with time 200 over 100, though the version folders 1.0.0 and 3.0.0 are
    // themselves newer.
    QCOMPARE(service.latestSkillsDirectory(plugin), plugin + "/2.0.0/skills");
    const QList<RootDiscoveryService::CandidateDefinition> candidates =
        service.pluginCacheCandidates();
    QCOMPARE(candidates.size(), 1);
    // The display name comes from the plugin folder figma-ui-kit, not from the market or version
    // folder.
    QCOMPARE(candidates[0].name, QStringLiteral("Codex Plugin: Figma UI Kit"));
    QCOMPARE(candidates[0].path, plugin + "/2.0.0/skills");
    QCOMPARE(toString(candidates[0].kind), toString(SkillRootKind::codexSkills));
}

void TestRootDiscovery::pluginVersionTieGoesToGreaterPathIgnoringCase() {
    TestEnvironment environment;
    const QString plugin = environment.home() + "/.codex/plugins/cache/market/tool";
    // In code-point order "a" is after "B"; ignoring case "B" is after "a".
    makeFolder(plugin + "/a/skills");
    makeFolder(plugin + "/B/skills");
    setModified(plugin + "/a/skills", 50);
    setModified(plugin + "/B/skills", 50);

    // The collator given to the constructor orders tied paths, so the English collator picks
    // .../B/skills over .../a/skills.
    QCOMPARE(RootDiscoveryService(environment.home(), Fixtures::englishCollator())
                 .latestSkillsDirectory(plugin),
             plugin + "/B/skills");
}

// A plugin with no skills folder, or with a file named skills, yields no candidate, and
// latestSkillsDirectory returns an empty optional.
void TestRootDiscovery::pluginWithoutSkillsGivesNoCandidate() {
    TestEnvironment environment;
    const QString cache = environment.home() + "/.codex/plugins/cache/market";
    makeFolder(cache + "/empty/1.0.0");
    Fixtures::writeFile(cache + "/file-skills/1.0.0/skills", "a file, not a folder");
    const RootDiscoveryService service(environment.home());
    QVERIFY(!service.latestSkillsDirectory(cache + "/empty"));
    QVERIFY(service.pluginCacheCandidates().isEmpty());
}

// A folder whose name starts with a dot is skipped at the market, plugin and version levels alike,
// and childDirectories itself leaves hidden folders out.
void TestRootDiscovery::hiddenCacheFoldersAreIgnored() {
    TestEnvironment environment;
    const QString cache = environment.home() + "/.codex/plugins/cache";
    makeFolder(cache + "/.market/plugin/1.0.0/skills");
    makeFolder(cache + "/market/.plugin/1.0.0/skills");
    makeFolder(cache + "/market/plugin/.1.0.0/skills");
    QVERIFY(RootDiscoveryService(environment.home()).pluginCacheCandidates().isEmpty());
    QCOMPARE(RootDiscoveryService::childDirectories(cache), QStringList{cache + "/market"});
}

// Names are split on hyphens with empty pieces dropped; each piece is lower-cased with its first
// letter upper-cased, except ios and ui, which get fixed spellings whatever their input case.
void TestRootDiscovery::pluginDisplayName_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("display");
    QTest::newRow("ios") << "build-ios-apps"
                         << "Build iOS Apps";
    QTest::newRow("ui") << "figma-ui-kit"
                        << "Figma UI Kit";
    QTest::newRow("special words in any case") << "IOS-Ui"
                                               << "iOS UI";
    QTest::newRow("no other special words") << "github-mcp-swiftui"
                                            << "Github Mcp Swiftui";
    QTest::newRow("empty pieces dropped") << "-data--tools-"
                                          << "Data Tools";
    QTest::newRow("rest lower-cased") << "HTTP-client"
                                      << "Http Client";
    // The first letter lies outside the Basic Multilingual Plane and is stored as a surrogate
    // pair, so it must be upper-cased as one code point.
    QTest::newRow("astral first letter")
        << QString::fromUcs4(U"\U00010428x") << QString::fromUcs4(U"\U00010400x");
}

void TestRootDiscovery::pluginDisplayName() {
    QFETCH(QString, folder);
    QFETCH(QString, display);
    QCOMPARE(RootDiscoveryService::pluginDisplayName(folder), display);
}

// Rows show a managed folder deciding the kind even with a later .claude/commands, and matching
// that is case-sensitive and on whole folder names, so .Vesk and my.vesk stay generic.
void TestRootDiscovery::inferredKind_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<SkillRootKind>("kind");
    QTest::newRow("managed") << "/home/u/.vesk/skills/review" << SkillRootKind::veskManaged;
    QTest::newRow("legacy managed") << "/home/u/.trellik/skills" << SkillRootKind::veskManaged;
    QTest::newRow("commands") << "/home/u/.claude/commands" << SkillRootKind::claudeCommands;
    QTest::newRow("claude") << "/home/u/.claude/skills" << SkillRootKind::claudeSkills;
    QTest::newRow("codex") << "/home/u/.codex/skills" << SkillRootKind::codexSkills;
    QTest::newRow("cursor") << "/home/u/.cursor/skills" << SkillRootKind::cursorSkills;
    QTest::newRow("cursor's own") << "/home/u/.cursor/skills-cursor" << SkillRootKind::cursorSkills;
    QTest::newRow("managed wins") << "/x/.vesk/skills/.claude/commands"
                                  << SkillRootKind::veskManaged;
    QTest::newRow("capitalised") << "/home/u/.Vesk/skills" << SkillRootKind::generic;
    QTest::newRow("managed name inside a folder name")
        << "/home/u/my.vesk/skills" << SkillRootKind::generic;
    QTest::newRow("other") << "/home/u/projects/skills" << SkillRootKind::generic;
}

void TestRootDiscovery::inferredKind() {
    QFETCH(QString, path);
    QFETCH(SkillRootKind, kind);
    QCOMPARE(toString(RootDiscoveryService::inferredKind(path)), toString(kind));
}

// Only codex, claude and cursor have a default folder under home; generic has none.
void TestRootDiscovery::defaultRootPath() {
    const RootDiscoveryService service("/home/someone");
    QCOMPARE(service.defaultRootPath(ToolKind::codex), QString("/home/someone/.codex/skills"));
    QCOMPARE(service.defaultRootPath(ToolKind::claude), QString("/home/someone/.claude/skills"));
    QCOMPARE(service.defaultRootPath(ToolKind::cursor), QString("/home/someone/.cursor/skills"));
    QCOMPARE(service.defaultRootPath(ToolKind::generic), std::nullopt);
}

QTEST_GUILESS_MAIN(TestRootDiscovery)
#include "tst_rootdiscovery.moc"
