// Times SkillScanner::scan over N generated skill folders against two floors, reading and
// hashing every SKILL.md, and only opening and reading each one once on one thread, and prints
// one line per N:
//   scan_bench n=10000 scan_ms=... scan_worst_ms=... floor_ms=... ratio=... read_floor_ms=...
//              read_ratio=...
// Usage: scan_bench [N ...] (default 10000). Each figure but the worst is the median of 5 runs
// after a warm-up. The program also checks that a single-threaded scan gives the same result.

#include "support/BenchSupport.h"

#include "library/SkillScanner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The least any scan has to do: open each document, read it to the end and close it, with
// plain system calls on the calling thread. Returns the bytes read.
qsizetype openAndRead(const QList<QByteArray>& documents) {
    qsizetype total = 0;
    char buffer[65536];
    for (const QByteArray& path : documents) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ssize_t size = 0;
        while ((size = ::read(fd, buffer, sizeof buffer)) > 0)
            total += size;
        ::close(fd);
    }
    return total;
}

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
    QList<QByteArray> encodedDocuments;
    for (const QString& document : documents)
        encodedDocuments.append(QFile::encodeName(document));
    Bench::readAndHash(documents);
    openAndRead(encodedDocuments);

    std::vector<double> scanTimes;
    std::vector<double> floorTimes;
    std::vector<double> readFloorTimes;
    for (int i = 0; i < Bench::kRuns; ++i) {
        scanTimes.push_back(Bench::milliseconds([&] { result = scanner.scan(roots); }));
        floorTimes.push_back(Bench::milliseconds([&] { Bench::readAndHash(documents); }));
        readFloorTimes.push_back(Bench::milliseconds([&] { openAndRead(encodedDocuments); }));
    }
    const double scanMs = Bench::median(scanTimes);
    const double scanWorstMs = *std::max_element(scanTimes.begin(), scanTimes.end());
    const double floorMs = Bench::median(floorTimes);
    const double readFloorMs = Bench::median(readFloorTimes);
    QTextStream(stdout) << QStringLiteral("scan_bench n=%1 scan_ms=%2 scan_worst_ms=%3 "
                                          "floor_ms=%4 ratio=%5 read_floor_ms=%6 read_ratio=%7\n")
                               .arg(count)
                               .arg(scanMs, 0, 'f', 1)
                               .arg(scanWorstMs, 0, 'f', 1)
                               .arg(floorMs, 0, 'f', 1)
                               .arg(scanMs / floorMs, 0, 'f', 2)
                               .arg(readFloorMs, 0, 'f', 1)
                               .arg(scanMs / readFloorMs, 0, 'f', 2);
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
