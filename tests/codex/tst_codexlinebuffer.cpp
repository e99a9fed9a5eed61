#include "codex/CodexLineBuffer.h"

#include <QtTest>

namespace {

using Reads = QList<QByteArray>;
using Lines = QList<QByteArray>;

// The stream cut into reads of `readBytes`, as a pipe may give it.
Reads inReadsOf(const QByteArray& stream, qsizetype readBytes) {
    Reads reads;
    for (qsizetype offset = 0; offset < stream.size(); offset += readBytes)
        reads.append(stream.mid(offset, readBytes));
    return reads;
}

// Bytes that differ along the line, so that a piece lost or repeated shows.
QByteArray longLine(qsizetype size) {
    QByteArray line;
    line.reserve(size);
    for (qsizetype i = 0; line.size() < size; ++i)
        line.append(QByteArray::number(i)).append(' ');
    line.truncate(size);
    return line;
}

} // namespace

// How the Codex channel cuts the helper's output into lines, whatever the reads look like.
class TestCodexLineBuffer : public QObject {
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void clearingDropsThePartialLine();
    void handlerThatClearsDropsTheRestOfTheRead();
};

void TestCodexLineBuffer::framing_data() {
    QTest::addColumn<Reads>("reads");
    QTest::addColumn<Lines>("lines");
    const QByteArray big = longLine(5 * 1024 * 1024 + 17);

    QTest::newRow("a large line across many reads, then a short one")
        << inReadsOf(big + "\n{\"id\":1}\n", 64 * 1024) << Lines{big, "{\"id\":1}"};
    QTest::newRow("a large line with its end alone in the last read")
        << (inReadsOf(big, 4096) << "\n") << Lines{big};
    QTest::newRow("a large CRLF line whose carriage return ends a read")
        << (inReadsOf(big + "\r", 65536) << "\nnext\n") << Lines{big, "next"};
    QTest::newRow("reads that end right after a line feed")
        << Reads{"one\n", "two\n", "three\n"} << Lines{"one", "two", "three"};
    QTest::newRow("reads that end right before a line feed")
        << Reads{"one", "\ntwo", "\nthree", "\n"} << Lines{"one", "two", "three"};
    QTest::newRow("one byte a read") << inReadsOf("ab\ncd\r\n\nef\n", 1) << Lines{"ab", "cd", "ef"};
    QTest::newRow("several lines in one read, the last one partial")
        << Reads{"one\ntwo\nthr", "ee\nfo"} << Lines{"one", "two", "three"};
    QTest::newRow("a short line after a long partial one in the same read")
        << Reads{"aaaaaaaa", "aaaaaaaa", "aa\nb\n"} << Lines{"aaaaaaaaaaaaaaaaaa", "b"};
    QTest::newRow("CRLF loses one carriage return only")
        << Reads{"one\r\n", "two\r\r\n", "\rthree\n"} << Lines{"one", "two\r", "\rthree"};
    QTest::newRow("empty lines are skipped") << Reads{"\n", "\r\n\n", "x\n\r\n"} << Lines{"x"};
    QTest::newRow("no line feed, no line") << Reads{"never", " ended"} << Lines{};
}

void TestCodexLineBuffer::framing() {
    QFETCH(Reads, reads);
    QFETCH(Lines, lines);
    CodexLineBuffer buffer;
    Lines handed;
    for (const QByteArray& read : reads)
        buffer.append(read, [&handed](const QByteArray& line) { handed.append(line); });
    QCOMPARE(handed.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(handed[i] == lines[i], qPrintable(QStringLiteral("line %1 differs").arg(i)));
}

// A new helper's first line must not be read as the end of the old helper's last one.
void TestCodexLineBuffer::clearingDropsThePartialLine() {
    CodexLineBuffer buffer;
    Lines handed;
    const auto collect = [&handed](const QByteArray& line) { handed.append(line); };
    buffer.append("done\n" + QByteArray(1000, 'x'), collect);
    buffer.clear();
    buffer.append("{}\n", collect);
    QCOMPARE(handed, (Lines{"done", "{}"}));
}

void TestCodexLineBuffer::handlerThatClearsDropsTheRestOfTheRead() {
    CodexLineBuffer buffer;
    Lines handed;
    const CodexLineBuffer::LineHandler clearOnStop = [&](const QByteArray& line) {
        handed.append(line);
        if (line == "stop")
            buffer.clear();
    };
    buffer.append("one\nstop\ndropped\npartial", clearOnStop);
    buffer.append("a\n", clearOnStop);
    QCOMPARE(handed, (Lines{"one", "stop", "a"}));
}

QTEST_GUILESS_MAIN(TestCodexLineBuffer)
#include "tst_codexlinebuffer.moc"
