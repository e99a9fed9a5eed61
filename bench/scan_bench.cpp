// Times SkillScanner::scan over N generated skill folders against two floors, reading and
// hashing every SKILL.md, and only opening and reading each one once on one thread, and prints
// one line per N:
//   scan_bench n=10000 scan_ms=... scan_worst_ms=... floor_ms=... ratio=... read_floor_ms=...
//              read_ratio=...
// Usage: scan_bench [N ...] (default 10000). Each figure but the worst is the median of 5 runs
// after a warm-up. The program also checks that a single-threaded scan gives the same result.
// Given both 10000 and 50000, it also prints how the scan time grows from one to the other (the
// work grows five times), and the memory a scan result holds per skill beyond its SKILL.md
// bytes, from the slope of the resident memory the two results hold:
//   scan_growth scan_ms_10k=... scan_ms_50k=... growth_50k_over_10k=...
//   scan_memory held_bytes_10k=... held_bytes_50k=... average_document_bytes=...
//               result_bytes_per_skill_beyond_file=...

#include "support/BenchSupport.h"

#include "library/SkillScanner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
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

// The process's resident memory, after handing every free page back to the system.
qint64 residentBytes() {
    ::malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

struct Figures {
    double scanMs = 0;
    qint64 heldBytes = 0; // resident memory the scan result holds
    qsizetype documentBytes = 0;
};

std::optional<Figures> run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return std::nullopt;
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
        return std::nullopt;
    }
    const SkillScanResult reference = singleThreaded.scan(roots);
    if (reference.skills != result.skills || reference.errors != result.errors) {
        std::fprintf(stderr, "the parallel scan differs from the single-threaded scan\n");
        return std::nullopt;
    }
    QList<QByteArray> encodedDocuments;
    for (const QString& document : documents)
        encodedDocuments.append(QFile::encodeName(document));
    Bench::readAndHash(documents);
    const qsizetype documentBytes = openAndRead(encodedDocuments);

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

    result = SkillScanResult();
    const qint64 withoutResult = residentBytes();
    result = scanner.scan(roots);
    const qint64 withResult = residentBytes();
    return Figures{scanMs, withResult - withoutResult, documentBytes};
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<QList<int>> counts = Bench::countsFromArguments(argc, argv, 10000);
    if (!counts) {
        std::fprintf(stderr, "usage: scan_bench [N ...]\n");
        return 2;
    }
    std::optional<Figures> at10k;
    std::optional<Figures> at50k;
    for (int count : *counts) {
        const std::optional<Figures> figures = run(count);
        if (!figures)
            return 1;
        if (count == 10000)
            at10k = figures;
        else if (count == 50000)
            at50k = figures;
    }
    if (at10k && at50k) {
        QTextStream out(stdout);
        out << QStringLiteral("scan_growth scan_ms_10k=%1 scan_ms_50k=%2 growth_50k_over_10k=%3\n")
                   .arg(at10k->scanMs, 0, 'f', 1)
                   .arg(at50k->scanMs, 0, 'f', 1)
                   .arg(at50k->scanMs / at10k->scanMs, 0, 'f', 2);
        const double perSkill = double(at50k->heldBytes - at10k->heldBytes) / 40000.0;
        const double averageDocument =
            double(at50k->documentBytes - at10k->documentBytes) / 40000.0;
        out << QStringLiteral("scan_memory held_bytes_10k=%1 held_bytes_50k=%2 "
                              "average_document_bytes=%3 result_bytes_per_skill_beyond_file=%4\n")
                   .arg(at10k->heldBytes)
                   .arg(at50k->heldBytes)
                   .arg(averageDocument, 0, 'f', 0)
                   .arg(perSkill - averageDocument, 0, 'f', 0);
    }
    return 0;
}
