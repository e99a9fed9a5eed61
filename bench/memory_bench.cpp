// Measures the resident memory of a scan and of the app model over N generated skills (the home
// refresh_bench builds: half in ~/.codex/skills, half in the managed library linked from
// ~/.claude/skills), each count in a child process of its own so that one count's heap does
// not carry into the next, and prints one line per N:
//   memory_bench n=10000 file_bytes_per_skill=... scan_bytes_per_skill=...
//   rest_bytes_per_skill=... refresh_extra_percent=...
// file_bytes_per_skill is the mean size of a SKILL.md on disk. scan_bytes_per_skill is what
// SkillScanner::scan over the discovered roots adds while its result is held, per skill.
// rest_bytes_per_skill is what the app model adds once start() has settled, per skill.
// refresh_extra_percent is how far a later refresh rises above the model at rest at its peak,
// in percent of what the model at rest adds.
//
// Resident memory is VmRSS from /proc/self/status, read after malloc_trim(0). The refresh peak
// is the higher of VmRSS sampled from a 2 ms timer on the event loop and VmHWM read after the
// refresh, which writing "5" to /proc/self/clear_refs resets just before it; where the kernel
// refuses that reset the peak comes from the sampling alone and a note on stderr says so.
//
// Given two counts or more, a last line gives the slopes from the smallest count to the
// largest, which leave out what does not grow with the skills:
//   memory_bench slope scan_beyond_file_bytes_per_skill=... rest_beyond_file_bytes_per_skill=...
//   refresh_extra_over_rest=...
// The first two are how much scan and rest grow per added skill, less how much the documents
// grow per added skill; refresh_extra_over_rest is the refresh peak's rise over the model at
// rest divided by what the model at rest adds, at the largest count. Targets: at most 4096
// bytes per skill beyond the file for scan and for rest, and refresh_extra_over_rest at most
// 0.33.
// Usage: memory_bench [N ...] (default 10000 50000).

#include "support/BenchSupport.h"
#include "support/SkillHome.h"

#include "library/RootDiscoveryService.h"
#include "library/SkillScanner.h"
#include "model/AppModel.h"
#include "model/SkillCatalog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// The argument that makes the program measure one count in the process it runs in.
constexpr char kMeasureArgument[] = "--measure-in-this-process";

// The value of one "<field>: <n> kB" line of /proc/self/status, in bytes; -1 when unreadable.
// Reads into the stack so that sampling does not itself move the heap.
qint64 statusBytes(const char* field) {
    char buffer[16384];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0)
        return -1;
    buffer[size] = '\0';
    const char* line = std::strstr(buffer, field);
    if (!line)
        return -1;
    return std::atoll(line + std::strlen(field)) * 1024;
}

qint64 residentBytes() {
    malloc_trim(0);
    return statusBytes("VmRSS:");
}

// Makes VmHWM start again from the current resident memory; false when the kernel refuses.
bool resetPeakResident() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool reset = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return reset;
}

// The highest VmRSS seen from a 2 ms timer on the event loop while it lives.
class ResidentSampler {
public:
    ResidentSampler() {
        sample();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start();
    }
    qint64 peak() const { return m_peak; }

private:
    void sample() { m_peak = std::max(m_peak, statusBytes("VmRSS:")); }

    QTimer m_timer;
    qint64 m_peak = 0;
};

// Lets the deferred work of a settled operation run, so that memory it frees is freed.
void settle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// What the child process of one count reports, in bytes.
struct MemoryFigures {
    qint64 scan = 0;
    qint64 rest = 0;
    qint64 refreshExtra = 0;
};

// Runs in the child: measures one count over the home the parent built and prints the
// figures as one line of numbers on stdout.
int measure(int count, const QString& home, const QString& data) {
    const QList<SkillRoot> roots = RootDiscoveryService(home).discoverRoots();
    const SkillScanner scanner(home);
    MemoryFigures figures;
    const qint64 beforeScan = residentBytes();
    {
        const SkillScanResult result = scanner.scan(roots);
        figures.scan = residentBytes() - beforeScan;
        if (result.skills.size() != count || !result.errors.isEmpty()) {
            std::fprintf(stderr, "scan found %lld skills and %lld errors, expected %d skills\n",
                         qlonglong(result.skills.size()), qlonglong(result.errors.size()), count);
            return 1;
        }
    }

    const qint64 baseline = residentBytes();
    const std::unique_ptr<AppModel> model = Bench::makeModel(home, data);
    QCoro::waitFor(model->start());
    settle();
    if (model->catalog().catalogEntries().size() != count) {
        std::fprintf(stderr, "the catalog has %lld rows, expected %d\n",
                     qlonglong(model->catalog().catalogEntries().size()), count);
        return 1;
    }
    const qint64 atRest = residentBytes();
    figures.rest = atRest - baseline;

    const ResidentSampler sampler;
    const bool peakReset = resetPeakResident();
    if (!peakReset)
        std::fprintf(stderr, "VmHWM cannot be reset here; the refresh peak is sampled only\n");
    QCoro::waitFor(model->refresh(std::nullopt, true, false));
    const qint64 peak = std::max(sampler.peak(), peakReset ? statusBytes("VmHWM:") : qint64(0));
    figures.refreshExtra = peak - atRest;

    std::printf("%lld %lld %lld\n", qlonglong(figures.scan), qlonglong(figures.rest),
                qlonglong(figures.refreshExtra));
    return 0;
}

struct CountFigures {
    int count = 0;
    qint64 fileBytes = 0;
    MemoryFigures memory;
};

// Builds the home of one count and measures it in a fresh child process.
std::optional<CountFigures> run(int count) {
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return std::nullopt;
    const QString home = temporary.path() + QStringLiteral("/home");
    CountFigures figures;
    figures.count = count;
    for (const QString& document : Bench::buildSkillHome(home, count))
        figures.fileBytes += QFileInfo(document).size();

    QProcess child;
    child.setStandardInputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kMeasureArgument), QString::number(count), home,
                 temporary.path() + QStringLiteral("/data")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "measuring %d skills failed\n", count);
        return std::nullopt;
    }
    const QList<QByteArray> numbers = child.readAllStandardOutput().simplified().split(' ');
    if (numbers.size() != 3) {
        std::fprintf(stderr, "the child measuring %d skills gave no figures\n", count);
        return std::nullopt;
    }
    figures.memory = {numbers[0].toLongLong(), numbers[1].toLongLong(), numbers[2].toLongLong()};

    QTextStream(stdout) << QStringLiteral("memory_bench n=%1 file_bytes_per_skill=%2 "
                                          "scan_bytes_per_skill=%3 rest_bytes_per_skill=%4 "
                                          "refresh_extra_percent=%5\n")
                               .arg(count)
                               .arg(double(figures.fileBytes) / count, 0, 'f', 0)
                               .arg(double(figures.memory.scan) / count, 0, 'f', 0)
                               .arg(double(figures.memory.rest) / count, 0, 'f', 0)
                               .arg(100.0 * double(figures.memory.refreshExtra) /
                                        double(figures.memory.rest),
                                    0, 'f', 1);
    return figures;
}

// The growth per added skill from the smallest count to the largest.
void printSlopes(const QList<CountFigures>& figures) {
    const auto byCount = [](const CountFigures& a, const CountFigures& b) {
        return a.count < b.count;
    };
    const CountFigures smallest = *std::min_element(figures.begin(), figures.end(), byCount);
    const CountFigures largest = *std::max_element(figures.begin(), figures.end(), byCount);
    if (largest.count == smallest.count)
        return;
    const double addedSkills = largest.count - smallest.count;
    const double fileSlope = double(largest.fileBytes - smallest.fileBytes) / addedSkills;
    const double scanSlope = double(largest.memory.scan - smallest.memory.scan) / addedSkills;
    const double restSlope = double(largest.memory.rest - smallest.memory.rest) / addedSkills;
    QTextStream(stdout) << QStringLiteral("memory_bench slope scan_beyond_file_bytes_per_skill=%1 "
                                          "rest_beyond_file_bytes_per_skill=%2 "
                                          "refresh_extra_over_rest=%3\n")
                               .arg(scanSlope - fileSlope, 0, 'f', 0)
                               .arg(restSlope - fileSlope, 0, 'f', 0)
                               .arg(double(largest.memory.refreshExtra) /
                                        double(largest.memory.rest),
                                    0, 'f', 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], kMeasureArgument) == 0) {
        return measure(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]));
    }
    const std::optional<QList<int>> counts =
        argc > 1 ? Bench::countsFromArguments(argc, argv, 0) : QList<int>{10000, 50000};
    if (!counts) {
        std::fprintf(stderr, "usage: memory_bench [N ...]\n");
        return 2;
    }
    QList<CountFigures> figures;
    for (int count : *counts) {
        const std::optional<CountFigures> countFigures = run(count);
        if (!countFigures)
            return 1;
        figures.append(*countFigures);
    }
    if (figures.size() >= 2)
        printSlopes(figures);
    return 0;
}
