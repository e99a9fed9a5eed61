// Times one refresh of N GitHub sources whose local remotes have nothing new (forced, so every
// source fetches) against the floor of running the same git commands one after the other from
// a shell loop, and prints one line per N:
//   git_refresh_bench n=20 refresh_ms=... floor_ms=... ratio=...
// ratio is refresh_ms / floor_ms; each figure is the median of 5 runs. The remotes are bare
// repositories in a temporary folder, under a git configuration of the benchmark's own.
// Usage: git_refresh_bench [N ...] (default 20).

#include "support/BenchSupport.h"

#include "installs/GitRepositoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

// Runs a shell script with the positional parameters given; false when it fails.
bool runScript(const QString& script, const QStringList& parameters) {
    QProcess shell;
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-e"), QStringLiteral("-c"), script,
                            QStringLiteral("git_refresh_bench")} +
                    parameters);
    return shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

// Each remote: a bare repository on "main" holding a few skills, pushed from a scratch clone.
const char* const kMakeRemotes = R"(
for remote in "$@"; do
    scratch="$remote.scratch"
    git init --quiet --bare -b main "$remote"
    git init --quiet -b main "$scratch"
    for skill in review writing testing; do
        mkdir -p "$scratch/skills/$skill"
        printf -- '---\nname: %s\ndescription: A skill\n---\nBody\n' "$skill" \
            > "$scratch/skills/$skill/SKILL.md"
    done
    git -C "$scratch" add --all
    git -C "$scratch" -c user.name=Bench -c user.email=bench@vesk.invalid \
        commit --quiet -m "First"
    git -C "$scratch" push --quiet "$remote" HEAD:main
done
)";

// The commands one refresh runs for a source whose remote has nothing new.
const char* const kFloor = R"(
for checkout in "$@"; do
    cd "$checkout"
    git remote get-url -- origin > /dev/null
    git rev-parse --verify --end-of-options HEAD > /dev/null
    (cd / && git check-ref-format --branch main > /dev/null)
    git fetch --prune -- origin main 2> /dev/null
    git rev-parse --verify --end-of-options origin/main > /dev/null
done
)";

bool run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return false;
    const QString root = temporary.path();
    QDir().mkpath(root + QStringLiteral("/home"));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(root + QStringLiteral("/gitconfig")));
    qputenv("GIT_CONFIG_NOSYSTEM", "1");

    const GitRepositoryStore store(std::make_shared<GitCommandRunner>(),
                                   root + QStringLiteral("/home"),
                                   root + QStringLiteral("/GitRepositories"));
    QStringList remotes;
    QStringList checkouts;
    QList<GitRepositorySource> sources;
    for (int i = 0; i < count; ++i) {
        GitRepositorySource source;
        source.id = QUuid::createUuid();
        source.name = QStringLiteral("source-%1").arg(i);
        source.remoteURL = root + QStringLiteral("/remotes/source-%1.git").arg(i);
        source.branch = QStringLiteral("main");
        source.trackedSubpath = QStringLiteral("skills");
        source.checkoutPath = store.checkoutScanner().checkoutPath(source.id);
        remotes.append(source.remoteURL);
        checkouts.append(source.checkoutPath);
        sources.append(source);
    }
    if (!runScript(QString::fromLatin1(kMakeRemotes), remotes)) {
        std::fprintf(stderr, "could not make the remotes\n");
        return false;
    }
    // The first refresh clones; the timed ones find nothing new.
    QList<GitRepositoryRefreshResult> results =
        QCoro::waitFor(store.refreshSources(sources, true, false));
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results[i].source.scanError) {
            std::fprintf(stderr, "%s\n", qPrintable(*results[i].source.scanError));
            return false;
        }
        sources[i] = results[i].source;
    }

    std::vector<double> refreshTimes, floorTimes;
    for (int run = 0; run < Bench::kRuns; ++run) {
        refreshTimes.push_back(Bench::milliseconds(
            [&] { results = QCoro::waitFor(store.refreshSources(sources, true, false)); }));
        for (const GitRepositoryRefreshResult& result : results) {
            if (result.source.scanError || result.source.pendingUpdate) {
                std::fprintf(stderr, "a refresh did not find its source unchanged\n");
                return false;
            }
        }
        bool floorRan = false;
        floorTimes.push_back(Bench::milliseconds(
            [&] { floorRan = runScript(QString::fromLatin1(kFloor), checkouts); }));
        if (!floorRan) {
            std::fprintf(stderr, "the shell loop failed\n");
            return false;
        }
    }

    const double refreshMs = Bench::median(refreshTimes);
    const double floorMs = Bench::median(floorTimes);
    QTextStream(stdout) << QStringLiteral("git_refresh_bench n=%1 refresh_ms=%2 floor_ms=%3 "
                                          "ratio=%4\n")
                               .arg(count)
                               .arg(refreshMs, 0, 'f', 1)
                               .arg(floorMs, 0, 'f', 1)
                               .arg(refreshMs / floorMs, 0, 'f', 2);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::optional<QList<int>> counts = Bench::countsFromArguments(argc, argv, 20);
    if (!counts) {
        std::fprintf(stderr, "usage: git_refresh_bench [N ...]\n");
        return 2;
    }
    for (int count : *counts) {
        if (!run(count))
            return 1;
    }
    return 0;
}
