// Times SkillScanner::scan over N generated skill folders against the floor of reading and
// hashing every SKILL.md, and prints one line per N:
//   scan_bench n=10000 scan_ms=... floor_ms=... ratio=...
// Usage: scan_bench [N ...] (default 10000). Each figure is the median of 5 runs after a
// warm-up. The program also checks that a single-threaded scan gives the same result.

#include "library/SkillScanner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 5;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// About 2 KB: frontmatter with a name and a description, then a markdown body.
QByteArray skillDocument(int index) {
    QByteArray text = QStringLiteral("---\nname: Benchmark Skill %1\ndescription: Generated skill "
                                     "number %1 for timing the scanner\nlicense: MIT\n---\n")
                          .arg(index)
                          .toUtf8();
    text += "# Benchmark skill\n\n";
    int line = 0;
    while (text.size() < 2048)
        text += QStringLiteral("Step %1: do the thing for skill %2 carefully.\n")
                    .arg(++line)
                    .arg(index)
                    .toUtf8();
    return text;
}

QStringList buildSkills(const QString& root, int count) {
    QStringList documents;
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/skill-%1").arg(i, 5, 10, QChar(u'0'));
        QDir().mkpath(folder + QStringLiteral("/scripts"));
        writeFile(folder + QStringLiteral("/SKILL.md"), skillDocument(i));
        writeFile(folder + QStringLiteral("/reference.md"), "Reference notes\n");
        writeFile(folder + QStringLiteral("/template.txt"), "Template\n");
        writeFile(folder + QStringLiteral("/scripts/run.sh"), "#!/bin/sh\necho run\n");
        documents.append(folder + QStringLiteral("/SKILL.md"));
    }
    return documents;
}

// Reads every document and hashes it, nothing else.
qsizetype readAndHash(const QStringList& documents) {
    qsizetype digests = 0;
    for (const QString& path : documents) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        digests += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).size();
    }
    return digests;
}

double milliseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return false;
    const QString home = temporary.path() + QStringLiteral("/home");
    const QString library = home + QStringLiteral("/.vesk/skills");
    const QStringList documents = buildSkills(library, count);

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
    readAndHash(documents);

    std::vector<double> scanTimes;
    std::vector<double> floorTimes;
    for (int i = 0; i < kRuns; ++i) {
        scanTimes.push_back(milliseconds([&] { result = scanner.scan(roots); }));
        floorTimes.push_back(milliseconds([&] { readAndHash(documents); }));
    }
    const double scanMs = median(scanTimes);
    const double floorMs = median(floorTimes);
    QTextStream(stdout) << QStringLiteral("scan_bench n=%1 scan_ms=%2 floor_ms=%3 ratio=%4\n")
                               .arg(count)
                               .arg(scanMs, 0, 'f', 1)
                               .arg(floorMs, 0, 'f', 1)
                               .arg(scanMs / floorMs, 0, 'f', 2);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QList<int> counts;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int count = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || count <= 0) {
            std::fprintf(stderr, "usage: scan_bench [N ...]\n");
            return 2;
        }
        counts.append(count);
    }
    if (counts.isEmpty())
        counts.append(10000);
    for (int count : std::as_const(counts)) {
        if (!run(count))
            return 1;
    }
    return 0;
}
