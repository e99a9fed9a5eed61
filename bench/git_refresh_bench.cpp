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
#include <QTemporaryDir>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

bool run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return false;
    const QString root = temporary.path();
    Bench::useOwnGitConfiguration(root);

    const GitRepositoryStore store(std::make_shared<GitCommandRunner>(),
                                   root + QStringLiteral("/home"),
                                   root + QStringLiteral("/GitRepositories"));
    QStringList scratches;
    QStringList checkouts;
    QList<GitRepositorySource> sources;
    for (int i = 0; i < count; ++i) {
        GitRepositorySource source;
        source.id = QUuid::createUuid();
        source.name = QStringLiteral("source-%1").arg(i);
        const QString scratch = root + QStringLiteral("/remotes/source-%1").arg(i);
        // A few skills each: the git work is what is timed here.
        Bench::buildSkills(scratch + QStringLiteral("/skills"), 3);
        source.remoteURL = scratch + QStringLiteral(".git");
        source.branch = QStringLiteral("main");
        source.trackedSubpath = QStringLiteral("skills");
        source.checkoutPath = store.checkoutScanner().checkoutPath(source.id);
        scratches.append(scratch);
        checkouts.append(source.checkoutPath);
        sources.append(source);
    }
    if (!Bench::makeBareRemotes(scratches)) {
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
        floorTimes.push_back(
            Bench::milliseconds([&] { floorRan = Bench::runUnchangedRefreshCommands(checkouts); }));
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
