// Times the app model's refresh over N generated skills (half in ~/.codex/skills, half in the
// managed library linked from ~/.claude/skills) against the floor of reading and hashing every
// SKILL.md, and prints one line per N:
//   refresh_bench n=10000 start_ms=... refresh_ms=... floor_ms=... ratio=... filter_ms=...
//   max_stall_ms=...
// start_ms is the first refresh (start), refresh_ms a second one, ratio refresh_ms / floor_ms,
// filter_ms the slower of one filter pass with a one-letter and a five-letter search, and
// max_stall_ms the longest the event loop went without serving a 5 ms heartbeat during the
// refreshes. Each figure is the median of 5 runs. Given two counts or more, a last line says how
// the medians grow from the smallest count to the largest, beside how the work grows:
//   refresh_bench growth from=10000 to=50000 start_growth=... refresh_growth=... work_growth=5.00
// start_growth and refresh_growth are the largest count's start_ms and refresh_ms divided by the
// smallest's; the target from 10000 to 50000 skills is at most 5.5 for both.
//
// With --github it times instead a refresh that fetches S GitHub sources (local bare
// repositories of 50 skills each, nothing new on them) against the floor of reading and hashing
// their skills plus running the same git commands one after the other from a shell loop:
//   refresh_bench github_sources=20 skills=1000 refresh_ms=... floor_ms=... ratio=...
//   max_stall_ms=...
// Usage: refresh_bench [N ...] (default 10000), or refresh_bench --github [S ...] (default 20).

#include "support/BenchSupport.h"
#include "support/SkillHome.h"

#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/SkillScanner.h"
#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace {

// The medians of one count, for the growth between the smallest and the largest.
struct RefreshFigures {
    int count = 0;
    double startMs = 0;
    double refreshMs = 0;
};

std::optional<RefreshFigures> run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return std::nullopt;
    const QString home = temporary.path() + QStringLiteral("/home");
    const QStringList documents = Bench::buildSkillHome(home, count);
    Bench::readAndHash(documents);

    std::vector<double> startTimes, refreshTimes, floorTimes, filterTimes, stalls;
    for (int i = 0; i < Bench::kRuns; ++i) {
        const QString data = temporary.path() + QStringLiteral("/data-%1").arg(i);
        auto model = Bench::makeModel(home, data);
        Bench::StallMeter meter;
        startTimes.push_back(Bench::milliseconds([&] { QCoro::waitFor(model->start()); }));
        refreshTimes.push_back(Bench::milliseconds(
            [&] { QCoro::waitFor(model->refresh(std::nullopt, true, false)); }));
        stalls.push_back(meter.longestGapMs());
        if (model->catalog().catalogEntries().size() != count) {
            std::fprintf(stderr, "the catalog has %lld rows, expected %d\n",
                         qlonglong(model->catalog().catalogEntries().size()), count);
            return std::nullopt;
        }

        double slowestFilter = 0;
        for (const QString& search : {QStringLiteral("s"), QStringLiteral("skill")}) {
            model->catalog().setSearchText(search);
            slowestFilter =
                std::max(slowestFilter,
                         Bench::milliseconds([&] { (void)model->catalog().filteredEntries(); }));
        }
        filterTimes.push_back(slowestFilter);
        floorTimes.push_back(Bench::milliseconds([&] { Bench::readAndHash(documents); }));
    }

    const double startMs = Bench::median(startTimes);
    const double refreshMs = Bench::median(refreshTimes);
    const double floorMs = Bench::median(floorTimes);
    QTextStream(stdout) << QStringLiteral("refresh_bench n=%1 start_ms=%2 refresh_ms=%3 "
                                          "floor_ms=%4 ratio=%5 filter_ms=%6 max_stall_ms=%7\n")
                               .arg(count)
                               .arg(startMs, 0, 'f', 1)
                               .arg(refreshMs, 0, 'f', 1)
                               .arg(floorMs, 0, 'f', 1)
                               .arg(refreshMs / floorMs, 0, 'f', 2)
                               .arg(Bench::median(filterTimes), 0, 'f', 2)
                               .arg(Bench::median(stalls), 0, 'f', 1);
    return RefreshFigures{count, startMs, refreshMs};
}

constexpr int kSkillsPerSource = 50;

// A state file naming the sources, each tracking the "skills" folder of its remote, with the
// GitHub sources on.
void writeSourcesState(const QString& data, const QList<GitRepositorySource>& sources) {
    PersistedAppState state;
    state.completedFirstLaunchOnboarding = true;
    state.experimentOverrides.insert(QStringLiteral("githubSources"), true);
    state.gitSources = sources;
    writeFileAtomically(data + QStringLiteral("/Vesk/state.json"),
                        encodeJsonDocument(state.toJson()));
}

bool runGitHub(int sourceCount) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return false;
    const QString root = temporary.path();
    Bench::useOwnGitConfiguration(root);
    const QString home = root + QStringLiteral("/home");
    const QString data = root + QStringLiteral("/data");
    const QString checkouts = data + QStringLiteral("/Vesk/GitRepositories");

    QStringList scratches;
    QStringList checkoutPaths;
    QStringList documents;
    QList<GitRepositorySource> sources;
    for (int i = 0; i < sourceCount; ++i) {
        const QString scratch = root + QStringLiteral("/remotes/source-%1").arg(i);
        scratches.append(scratch);
        GitRepositorySource source;
        source.id = QUuid::createUuid();
        source.name = QStringLiteral("source-%1").arg(i);
        source.remoteURL = scratch + QStringLiteral(".git");
        source.branch = QStringLiteral("main");
        source.trackedSubpath = QStringLiteral("skills");
        source.checkoutPath =
            childPath(checkouts, source.id.toString(QUuid::WithoutBraces).toUpper());
        source.authStrategyNote = QStringLiteral("Benchmark source");
        checkoutPaths.append(source.checkoutPath);
        sources.append(source);
        Bench::buildSkills(scratch + QStringLiteral("/skills"), kSkillsPerSource,
                           i * kSkillsPerSource);
        for (int skill = 0; skill < kSkillsPerSource; ++skill) {
            documents.append(source.checkoutPath +
                             QStringLiteral("/skills/skill-%1/SKILL.md")
                                 .arg(i * kSkillsPerSource + skill, 5, 10, QChar(u'0')));
        }
    }
    if (!Bench::makeBareRemotes(scratches)) {
        std::fprintf(stderr, "could not make the remotes\n");
        return false;
    }

    std::vector<double> refreshTimes, floorTimes, stalls;
    for (int run = 0; run < Bench::kRuns; ++run) {
        // Every run starts from the same stored sources; the first refresh clones them, the
        // timed one finds nothing new on any remote.
        removeItemIfPresent(checkouts);
        writeSourcesState(data, sources);
        auto model = Bench::makeModel(home, data);
        QCoro::waitFor(model->start());
        if (model->gitHub().gitRepositorySkills().size() != sourceCount * kSkillsPerSource) {
            std::fprintf(stderr, "the checkouts hold %lld skills, expected %d\n",
                         qlonglong(model->gitHub().gitRepositorySkills().size()),
                         sourceCount * kSkillsPerSource);
            return false;
        }
        Bench::StallMeter meter;
        refreshTimes.push_back(
            Bench::milliseconds([&] { QCoro::waitFor(model->refresh(std::nullopt, true, true)); }));
        stalls.push_back(meter.longestGapMs());
        for (const GitRepositorySource& source : model->gitHub().gitSources()) {
            if (source.scanError || source.pendingUpdate) {
                std::fprintf(stderr, "a source did not refresh unchanged: %s\n",
                             qPrintable(source.scanError.value_or(source.name)));
                return false;
            }
        }
        bool floorRan = false;
        floorTimes.push_back(Bench::milliseconds([&] {
            Bench::readAndHash(documents);
            floorRan = Bench::runUnchangedRefreshCommands(checkoutPaths);
        }));
        if (!floorRan) {
            std::fprintf(stderr, "the shell loop failed\n");
            return false;
        }
    }

    const double refreshMs = Bench::median(refreshTimes);
    const double floorMs = Bench::median(floorTimes);
    QTextStream(stdout) << QStringLiteral("refresh_bench github_sources=%1 skills=%2 "
                                          "refresh_ms=%3 floor_ms=%4 ratio=%5 max_stall_ms=%6\n")
                               .arg(sourceCount)
                               .arg(sourceCount * kSkillsPerSource)
                               .arg(refreshMs, 0, 'f', 1)
                               .arg(floorMs, 0, 'f', 1)
                               .arg(refreshMs / floorMs, 0, 'f', 2)
                               .arg(Bench::median(stalls), 0, 'f', 1);
    return true;
}

// How the medians grow from the smallest count to the largest, beside how the work grows.
void printGrowth(const QList<RefreshFigures>& figures) {
    const auto byCount = [](const RefreshFigures& a, const RefreshFigures& b) {
        return a.count < b.count;
    };
    const RefreshFigures smallest = *std::min_element(figures.begin(), figures.end(), byCount);
    const RefreshFigures largest = *std::max_element(figures.begin(), figures.end(), byCount);
    QTextStream(stdout) << QStringLiteral("refresh_bench growth from=%1 to=%2 start_growth=%3 "
                                          "refresh_growth=%4 work_growth=%5\n")
                               .arg(smallest.count)
                               .arg(largest.count)
                               .arg(largest.startMs / smallest.startMs, 0, 'f', 2)
                               .arg(largest.refreshMs / smallest.refreshMs, 0, 'f', 2)
                               .arg(double(largest.count) / smallest.count, 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const bool github = argc > 1 && qstrcmp(argv[1], "--github") == 0;
    if (github) {
        --argc;
        ++argv;
    }
    const std::optional<QList<int>> counts =
        Bench::countsFromArguments(argc, argv, github ? 20 : 10000);
    if (!counts) {
        std::fprintf(stderr, "usage: refresh_bench [N ...] | refresh_bench --github [S ...]\n");
        return 2;
    }
    if (github) {
        for (int count : *counts) {
            if (!runGitHub(count))
                return 1;
        }
        return 0;
    }
    QList<RefreshFigures> figures;
    for (int count : *counts) {
        const std::optional<RefreshFigures> countFigures = run(count);
        if (!countFigures)
            return 1;
        figures.append(*countFigures);
    }
    if (figures.size() >= 2)
        printGrowth(figures);
    return 0;
}
