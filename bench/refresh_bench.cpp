// Times the app model's refresh over N generated skills (half in ~/.codex/skills, half in the
// managed library linked from ~/.claude/skills) against the floor of reading and hashing every
// SKILL.md, and prints one line per N:
//   refresh_bench n=10000 start_ms=... refresh_ms=... floor_ms=... ratio=... filter_ms=...
//   max_stall_ms=...
// start_ms is the first refresh (start), refresh_ms a second one, ratio refresh_ms / floor_ms,
// filter_ms the slower of one filter pass with a one-letter and a five-letter search, and
// max_stall_ms the longest the event loop went without serving a 5 ms heartbeat during the
// refreshes. Each figure is the median of 5 runs.
// Usage: refresh_bench [N ...] (default 10000).

#include "support/BenchSupport.h"

#include "library/DesktopServices.h"
#include "library/LocaleCollation.h"
#include "library/SkillScanner.h"
#include "model/AppModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

std::unique_ptr<AppModel> makeModel(const QString& home, const QString& data) {
    return std::make_unique<AppModel>(
        makeAppModelServices(home,
                             {data + QStringLiteral("/Vesk"), data + QStringLiteral("/Trellik")},
                             std::make_shared<SystemClock>(), localeCollator(),
                             std::make_shared<Bench::NoDesktop>()),
        ProductSurfacePolicy{false});
}

bool run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return false;
    const QString home = temporary.path() + QStringLiteral("/home");
    const QString codexSkills = home + QStringLiteral("/.codex/skills");
    const QString library = home + QStringLiteral("/.vesk/skills");
    const QString claudeSkills = home + QStringLiteral("/.claude/skills");
    const int half = count / 2;
    QStringList documents = Bench::buildSkills(codexSkills, half);
    documents += Bench::buildSkills(library, count - half, half);
    QDir().mkpath(claudeSkills);
    for (int i = half; i < count; ++i) {
        const QString name = QStringLiteral("skill-%1").arg(i, 5, 10, QChar(u'0'));
        QFile::link(library + u'/' + name, claudeSkills + u'/' + name);
    }
    Bench::readAndHash(documents);

    std::vector<double> startTimes, refreshTimes, floorTimes, filterTimes, stalls;
    for (int i = 0; i < Bench::kRuns; ++i) {
        const QString data = temporary.path() + QStringLiteral("/data-%1").arg(i);
        auto model = makeModel(home, data);
        Bench::StallMeter meter;
        startTimes.push_back(Bench::milliseconds([&] { QCoro::waitFor(model->start()); }));
        refreshTimes.push_back(Bench::milliseconds(
            [&] { QCoro::waitFor(model->refresh(std::nullopt, true, false)); }));
        stalls.push_back(meter.longestGapMs());
        if (model->catalogEntries().size() != count) {
            std::fprintf(stderr, "the catalog has %lld rows, expected %d\n",
                         qlonglong(model->catalogEntries().size()), count);
            return false;
        }

        double slowestFilter = 0;
        for (const QString& search : {QStringLiteral("s"), QStringLiteral("skill")}) {
            model->setSearchText(search);
            slowestFilter = std::max(slowestFilter,
                                     Bench::milliseconds([&] { (void)model->filteredEntries(); }));
        }
        filterTimes.push_back(slowestFilter);
        floorTimes.push_back(Bench::milliseconds([&] { Bench::readAndHash(documents); }));
    }

    const double refreshMs = Bench::median(refreshTimes);
    const double floorMs = Bench::median(floorTimes);
    QTextStream(stdout) << QStringLiteral("refresh_bench n=%1 start_ms=%2 refresh_ms=%3 "
                                          "floor_ms=%4 ratio=%5 filter_ms=%6 max_stall_ms=%7\n")
                               .arg(count)
                               .arg(Bench::median(startTimes), 0, 'f', 1)
                               .arg(refreshMs, 0, 'f', 1)
                               .arg(floorMs, 0, 'f', 1)
                               .arg(refreshMs / floorMs, 0, 'f', 2)
                               .arg(Bench::median(filterTimes), 0, 'f', 2)
                               .arg(Bench::median(stalls), 0, 'f', 1);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::optional<QList<int>> counts = Bench::countsFromArguments(argc, argv, 10000);
    if (!counts) {
        std::fprintf(stderr, "usage: refresh_bench [N ...]\n");
        return 2;
    }
    for (int count : *counts) {
        if (!run(count))
            return 1;
    }
    return 0;
}
