/*
 * Table-driven QTest checks for the GitHub address parser, the helper that turns address pieces
 * into a tracked subpath, and the default source name. Each `_data` slot adds columns and rows,
 * and Qt runs the matching test slot once per row, reading the values with `QFETCH`. In every
 * table a subpath of "-" means none and is turned into `std::nullopt` before comparing.
 * `parsesAddresses` passes the parsed remote address and subpath straight into
 * `defaultSourceName`, so each row checks both steps as the app chains them.
 */
#include "installs/GitHubURLParser.h"

#include <QTest>

// Each test slot has a `_data` partner that Qt runs first to build the rows the slot then reads
// one at a time.
class TestGitHubURLParser : public QObject {
    Q_OBJECT

private slots:
    void parsesAddresses_data();
    void parsesAddresses();
    void subpathFromComponents_data();
    void subpathFromComponents();
    void defaultNames_data();
    void defaultNames();
};

namespace {

// The clone address most github.com rows expect: the parser normalises the scheme and host and
// appends ".git" to owner/repo.
const QString kClone = QStringLiteral("https://github.com/owner/repo.git");

} // namespace

// `branch` is the branch the caller already has, `parsedBranch` the one the parser returns; the
// two differ only when the address names its own branch.
void TestGitHubURLParser::parsesAddresses_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("remoteURL");
    QTest::addColumn<QString>("parsedBranch");
    QTest::addColumn<QString>("subpath"); // "-" for none
    QTest::addColumn<QString>("defaultName");

    const QString github = QStringLiteral("https://github.com/");
    QTest::newRow("repository page") << github + "owner/repo"
                                     << "main" << kClone << "main"
                                     << "-"
                                     << "repo";
    QTest::newRow("clone address") << github + "owner/repo.git"
                                   << "main" << kClone << "main"
                                   << "-"
                                   << "repo";
    QTest::newRow("trailing slash") << github + "owner/repo/"
                                    << "main" << kClone << "main"
                                    << "-"
                                    << "repo";
    QTest::newRow("tree of the branch") << github + "owner/repo/tree/main"
                                        << "main" << kClone << "main"
                                        << "-"
                                        << "repo";
    // A branch in the address replaces the given one: "tree/dev" yields branch "dev", and the
    // pieces after it, "skills/writing", become the subpath whose last piece gives the name.
    QTest::newRow("address wins over another branch")
        << github + "owner/repo/tree/dev/skills/writing"
        << "main" << kClone << "dev"
        << "skills/writing"
        << "writing";
    // The given branch "feature/x" matches the first two pieces after "tree", so both are taken as
    // the branch and only "skills" is left as the subpath.
    QTest::newRow("branch with a slash") << github + "owner/repo/tree/feature/x/skills"
                                         << "feature/x" << kClone << "feature/x"
                                         << "skills"
                                         << "skills";
    // The same address with a non-matching branch takes only the first piece, "feature", as the
    // branch; "x/skills" becomes the subpath and its last piece "skills" the name.
    QTest::newRow("slash branch not given") << github + "owner/repo/tree/feature/x/skills"
                                            << "main" << kClone << "feature"
                                            << "x/skills"
                                            << "skills";
    // For a blob the file name is dropped, so skills/review/SKILL.md tracks the folder
    // skills/review.
    QTest::newRow("blob of a skill") << github + "owner/repo/blob/main/skills/review/SKILL.md"
                                     << "main" << kClone << "main"
                                     << "skills/review"
                                     << "review";
    // Dropping README.md leaves no folder, so there is no subpath and the name falls back to the
    // repository, "repo".
    QTest::newRow("blob at the top") << github + "owner/repo/blob/main/README.md"
                                     << "main" << kClone << "main"
                                     << "-"
                                     << "repo";
    // "issues" is neither "tree" nor "blob": only owner and repository are kept and the branch
    // stays as given.
    QTest::newRow("issues page") << github + "owner/repo/issues/12"
                                 << "main" << kClone << "main"
                                 << "-"
                                 << "repo";
    // Pieces are percent-decoded: "my%20skills" becomes the repository "my skills" in the clone
    // address and "a%20b" becomes the subpath "a b".
    QTest::newRow("percent-encoded") << github + "owner/my%20skills/tree/main/a%20b"
                                     << "main"
                                     << "https://github.com/owner/my skills.git"
                                     << "main"
                                     << "a b"
                                     << "a b";
    // Decoding happens after the path is split, so "%2F" adds no extra piece to the split, yet the
    // joined subpath reads "a/b" and the name takes its last piece, "b".
    QTest::newRow("encoded slash stays in its piece") << github + "owner/repo/tree/main/a%2Fb"
                                                      << "main" << kClone << "main"
                                                      << "a/b"
                                                      << "b";
    // Only a trailing ".git" belongs to the clone address.
    QTest::newRow(".git inside the name") << github + "owner/tools.gitkit"
                                          << "main"
                                          << "https://github.com/owner/tools.gitkit.git"
                                          << "main"
                                          << "-"
                                          << "tools.gitkit";
    // A name with dots keeps them all, and ".git" is still appended to form the clone address.
    QTest::newRow("pages repository") << github + "owner/owner.github.io"
                                      << "main"
                                      << "https://github.com/owner/owner.github.io.git"
                                      << "main"
                                      << "-"
                                      << "owner.github.io";
    QTest::newRow("www and another scheme") << "http://www.github.com/owner/repo"
                                            << "main" << kClone << "main"
                                            << "-"
                                            << "repo";
    // The host is matched and rewritten in lower case while the owner keeps its case.
    QTest::newRow("upper-case host") << "https://GITHUB.COM/Owner/repo"
                                     << "main"
                                     << "https://github.com/Owner/repo.git"
                                     << "main"
                                     << "-"
                                     << "repo";
    // Page kinds match case-sensitively: "Tree" is treated like any other page, so branch and
    // subpath come from the caller.
    QTest::newRow("capital Tree is no page kind") << github + "owner/repo/Tree/dev/skills"
                                                  << "main" << kClone << "main"
                                                  << "-"
                                                  << "repo";
    // With no given branch the address's "dev" is used.
    QTest::newRow("empty branch takes the address's") << github + "owner/repo/tree/dev/skills"
                                                      << "" << kClone << "dev"
                                                      << "skills"
                                                      << "skills";
    // The given "a//b" is expected back unchanged, and the subpath is still "skills", after the
    // "a/b" pieces.
    QTest::newRow("doubled slash in the branch") << github + "owner/repo/tree/a/b/skills"
                                                 << "a//b" << kClone << "a//b"
                                                 << "skills"
                                                 << "skills";
    // Parsing keeps ".." as typed; adding or refreshing the source refuses it.
    QTest::newRow("dot-dot subpath") << github + "owner/repo/tree/main/a/../../.."
                                     << "main" << kClone << "main"
                                     << "a/../../.."
                                     << "..";
    // An address with no repository piece is returned as typed, without ".git", and the name is
    // its last piece.
    QTest::newRow("only the owner") << github + "owner"
                                    << "main" << github + "owner"
                                    << "main"
                                    << "-"
                                    << "owner";
    // The ssh form, a schemeless address, another host and a local path are all returned unchanged
    // with the branch as given and no subpath; their names come from the last piece with any
    // ".git" removed.
    QTest::newRow("ssh form") << "git@github.com:owner/repo.git"
                              << "main"
                              << "git@github.com:owner/repo.git"
                              << "main"
                              << "-"
                              << "repo";
    QTest::newRow("no scheme") << "github.com/owner/repo"
                               << "main"
                               << "github.com/owner/repo"
                               << "main"
                               << "-"
                               << "repo";
    QTest::newRow("another host") << "https://gitlab.com/owner/repo/tree/dev/skills"
                                  << "main"
                                  << "https://gitlab.com/owner/repo/tree/dev/skills"
                                  << "main"
                                  << "-"
                                  << "skills";
    QTest::newRow("local path") << "/srv/git/skills.git"
                                << "main"
                                << "/srv/git/skills.git"
                                << "main"
                                << "-"
                                << "skills";
}

// Checks the three parsed fields, then the default name computed from the parsed address and
// subpath.
void TestGitHubURLParser::parsesAddresses() {
    QFETCH(QString, input);
    QFETCH(QString, branch);
    QFETCH(QString, remoteURL);
    QFETCH(QString, parsedBranch);
    QFETCH(QString, subpath);
    QFETCH(QString, defaultName);
    const GitHubURLParseResult parsed = parseGitHubURL(input, branch);
    QCOMPARE(parsed.remoteURL, remoteURL);
    QCOMPARE(parsed.branch, parsedBranch);
    // The "-" marker stands for no subpath, so it is compared against `std::nullopt`.
    QCOMPARE(parsed.trackedSubpath, subpath == "-" ? std::nullopt : std::optional(subpath));
    QCOMPARE(defaultSourceName(parsed.remoteURL, parsed.trackedSubpath), defaultName);
}

// Components are the path pieces after the branch; `kind` is the page kind that precedes them.
void TestGitHubURLParser::subpathFromComponents_data() {
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("subpath"); // "-" for none
    QTest::newRow("none") << QStringList() << "tree"
                          << "-";
    QTest::newRow("folder") << QStringList({"skills", "review"}) << "tree"
                            << "skills/review";
    // A blob names a file, so its last piece is dropped; a blob of one piece leaves nothing and
    // gives no subpath.
    QTest::newRow("file drops its name") << QStringList({"skills", "SKILL.md"}) << "blob"
                                         << "skills";
    QTest::newRow("file at the top") << QStringList({"SKILL.md"}) << "blob"
                                     << "-";
    // Slashes at the ends of pieces are trimmed before joining, so {"/a", "b/"} gives "a/b".
    QTest::newRow("slashes at the ends") << QStringList({"/a", "b/"}) << "tree"
                                         << "a/b";
    // Kind matching is case-sensitive: "Blob" is not a blob, so the last piece is kept.
    QTest::newRow("other kind keeps the last") << QStringList({"a", "b"}) << "Blob"
                                               << "a/b";
}

// The leading `::` calls the free function rather than this slot of the same name.
void TestGitHubURLParser::subpathFromComponents() {
    QFETCH(QStringList, components);
    QFETCH(QString, kind);
    QFETCH(QString, subpath);
    QCOMPARE(::subpathFromComponents(components, kind),
             subpath == "-" ? std::nullopt : std::optional(subpath));
}

// A subpath's last non-empty piece wins over the address; "//" has none, so the repository name
// "repo" is used instead. Surrounding whitespace is trimmed before ".git" is removed, and when
// nothing is left the name is "GitHub Source".
void TestGitHubURLParser::defaultNames_data() {
    QTest::addColumn<QString>("remoteURL");
    QTest::addColumn<QString>("subpath"); // "-" for none
    QTest::addColumn<QString>("name");
    QTest::newRow("subpath wins") << kClone << "skills/writing"
                                  << "writing";
    QTest::newRow("subpath of slashes") << kClone << "//"
                                        << "repo";
    QTest::newRow("surrounding space") << "  https://example.com/team/tools.git \n"
                                       << "-"
                                       << "tools";
    QTest::newRow("only .git") << ".git"
                               << "-"
                               << "GitHub Source";
    QTest::newRow("empty") << ""
                           << "-"
                           << "GitHub Source";
}

void TestGitHubURLParser::defaultNames() {
    QFETCH(QString, remoteURL);
    QFETCH(QString, subpath);
    QFETCH(QString, name);
    QCOMPARE(defaultSourceName(remoteURL, subpath == "-" ? std::nullopt : std::optional(subpath)),
             name);
}

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestGitHubURLParser)
#include "tst_githuburlparser.moc"
