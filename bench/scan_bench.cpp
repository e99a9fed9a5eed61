// Times SkillScanner::scan over N generated skill folders against the floor of reading and
// hashing every SKILL.md, and prints one line per N:
//   scan_bench n=10000 scan_ms=... floor_ms=... ratio=...
// Usage: scan_bench [N ...] (default 10000). Each figure is the median of 5 runs after a
// warm-up. The program also checks that a single-threaded scan gives the same result.

#include "support/BenchSupport.h"

#include "library/SkillScanner.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

bool run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return false;
    const QString home = temporary.path() + QStringLiteral("/home");
    const QString library = home + QStringLiteral("/.vesk/skills");
    const QStringList documents = Bench::buildSkills(library, count);

    SkillRoot root;
    root.id = QUuid::createUuid();
    root.name = QStringLiteral("Vesk Managed");
    root.path = library;
    root.kind = SkillRootKind::veskManaged;
    root.isAutoDetected = true;
    root.isWritable = true;
    const QList<SkillRoot> roots{root};

    const SkillScanner scanner(home);
    const SkillScanner singleThreaded(home, localeCollator(), nullptr);

    SkillScanResult result = scanner.scan(roots);
    if (result.skills.size() != count || !result.errors.isEmpty()) {
        std::fprintf(stderr, "scan found %lld skills and %lld errors, expected %d skills\n",
                     qlonglong(result.skills.size()), qlonglong(result.errors.size()), count);
        return false;
    }
    const SkillScanResult reference = singleThreaded.scan(roots);
    if (reference.skills != result.skills || reference.errors != result.errors) {
        std::fprintf(stderr, "the parallel scan differs from the single-threaded scan\n");
        return false;
    }
    Bench::readAndHash(documents);

    std::vector<double> scanTimes;
    std::vector<double> floorTimes;
    for (int i = 0; i < Bench::kRuns; ++i) {
        scanTimes.push_back(Bench::milliseconds([&] { result = scanner.scan(roots); }));
        floorTimes.push_back(Bench::milliseconds([&] { Bench::readAndHash(documents); }));
    }
    const double scanMs = Bench::median(scanTimes);
    const double floorMs = Bench::median(floorTimes);
    QTextStream(stdout) << QStringLiteral("scan_bench n=%1 scan_ms=%2 floor_ms=%3 ratio=%4\n")
                               .arg(count)
                               .arg(scanMs, 0, 'f', 1)
                               .arg(floorMs, 0, 'f', 1)
                               .arg(scanMs / floorMs, 0, 'f', 2);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<QList<int>> counts = Bench::countsFromArguments(argc, argv, 10000);
    if (!counts) {
        std::fprintf(stderr, "usage: scan_bench [N ...]\n");
        return 2;
    }
    for (int count : *counts) {
        if (!run(count))
            return 1;
    }
    return 0;
}
