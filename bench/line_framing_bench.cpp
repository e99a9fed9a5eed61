// Times how the Codex channel cuts the helper's output into lines when one line is very long:
// the same bytes are framed once as a single line and once as lines of 1 MiB, both arriving in
// reads of 64 KiB as a pipe gives them. The floor is what any framing of the single line has to
// do: gather the reads into one array and copy the line out of it. One line per total size:
//   line_framing_bench total_mib=64 read_kib=64 one_line_ms=... floor_ms=...
//                      one_line_over_floor=... mib_lines_ms=...
// Framing is linear when one_line_over_floor stays near 1 at every size; the floor itself grows
// faster than the bytes once a line no longer fits the caches and the allocator's reused memory.
// A last line gives how both grow from the smallest total to the largest:
//   line_framing_growth bytes_growth=4.0 one_line_ms_growth=... floor_ms_growth=...
// Usage: line_framing_bench [MiB ...] (default 16 64). Each figure is the median of 5 runs after
// a warm-up.

#include "support/BenchSupport.h"

#include "codex/CodexLineBuffer.h"

#include <QTextStream>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
constexpr qsizetype kReadBytes = 64 * 1024;

// `total` bytes as lines of `lineBytes` each, the line feed included, cut into reads.
QList<QByteArray> reads(qsizetype total, qsizetype lineBytes) {
    QByteArray line(lineBytes - 1, 'a');
    line.append('\n');
    QByteArray stream;
    stream.reserve(total);
    while (stream.size() < total)
        stream.append(line);
    QList<QByteArray> chunks;
    for (qsizetype offset = 0; offset < stream.size(); offset += kReadBytes)
        chunks.append(stream.mid(offset, kReadBytes));
    return chunks;
}

struct Framed {
    qsizetype lines = 0;
    qsizetype bytes = 0;
};

Framed frame(const QList<QByteArray>& chunks) {
    Framed framed;
    CodexLineBuffer buffer;
    const CodexLineBuffer::LineHandler count = [&framed](const QByteArray& line) {
        ++framed.lines;
        framed.bytes += line.size();
    };
    for (const QByteArray& chunk : chunks)
        buffer.append(chunk, count);
    return framed;
}

qsizetype gatherAndCopyOut(const QList<QByteArray>& chunks) {
    QByteArray gathered;
    for (const QByteArray& chunk : chunks)
        gathered.append(chunk);
    return gathered.first(gathered.size() - 1).size();
}

double medianTime(const std::function<void()>& work) {
    work();
    std::vector<double> times;
    for (int i = 0; i < Bench::kRuns; ++i)
        times.push_back(Bench::milliseconds(work));
    return Bench::median(times);
}

// The median time to frame the reads; none when they did not give the expected lines.
std::optional<double> framingTime(const QList<QByteArray>& chunks, qsizetype expectedLines,
                                  qsizetype expectedBytes) {
    const Framed framed = frame(chunks);
    if (framed.lines != expectedLines || framed.bytes != expectedBytes) {
        std::fprintf(stderr, "framing gave %lld lines of %lld bytes, expected %lld of %lld\n",
                     qlonglong(framed.lines), qlonglong(framed.bytes), qlonglong(expectedLines),
                     qlonglong(expectedBytes));
        return std::nullopt;
    }
    return medianTime([&] { frame(chunks); });
}

struct Figures {
    int mib = 0;
    double oneLineMs = 0;
    double floorMs = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::optional<QList<int>> sizes = Bench::countsFromArguments(argc, argv, 64);
    if (!sizes) {
        std::fprintf(stderr, "usage: line_framing_bench [MiB ...]\n");
        return 2;
    }
    const QList<int> totals = argc > 1 ? *sizes : QList<int>{16, 64};
    QTextStream out(stdout);
    std::optional<Figures> smallest;
    std::optional<Figures> largest;
    for (int mib : totals) {
        const qsizetype total = mib * kMiB;
        const QList<QByteArray> oneLineReads = reads(total, total);
        const std::optional<double> oneLine = framingTime(oneLineReads, 1, total - 1);
        const double floor = medianTime([&] { gatherAndCopyOut(oneLineReads); });
        const std::optional<double> mibLines = framingTime(reads(total, kMiB), mib, total - mib);
        if (!oneLine || !mibLines)
            return 1;
        out << QStringLiteral("line_framing_bench total_mib=%1 read_kib=%2 one_line_ms=%3 "
                              "floor_ms=%4 one_line_over_floor=%5 mib_lines_ms=%6\n")
                   .arg(mib)
                   .arg(kReadBytes / 1024)
                   .arg(*oneLine, 0, 'f', 1)
                   .arg(floor, 0, 'f', 1)
                   .arg(*oneLine / floor, 0, 'f', 2)
                   .arg(*mibLines, 0, 'f', 1);
        out.flush();
        const Figures figures{mib, *oneLine, floor};
        if (!smallest || mib < smallest->mib)
            smallest = figures;
        if (!largest || mib > largest->mib)
            largest = figures;
    }
    if (smallest && largest && largest->mib > smallest->mib) {
        out << QStringLiteral("line_framing_growth bytes_growth=%1 one_line_ms_growth=%2 "
                              "floor_ms_growth=%3\n")
                   .arg(double(largest->mib) / smallest->mib, 0, 'f', 1)
                   .arg(largest->oneLineMs / smallest->oneLineMs, 0, 'f', 1)
                   .arg(largest->floorMs / smallest->floorMs, 0, 'f', 1);
    }
    return 0;
}
