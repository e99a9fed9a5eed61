/*
 * Generates benchmark skill folders on disk, times and summarises work, reads the counts from the
 * command line, and drives git through /bin/sh. Any write failure while building folders ends the
 * whole process at once. The git helpers rely on useOwnGitConfiguration having run first, so the
 * commits and fetches they start find the benchmark's own configuration.
 */
#include "BenchSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Bench {

// A failed open or a short write exits the process with status 1, so a caller never goes on to
// time a half-built folder.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QByteArray skillDocument(int index) {
    QByteArray text = QStringLiteral("---\nname: Benchmark Skill %1\ndescription: Generated skill "
                                     "number %1 for timing the scanner\nlicense: MIT\n---\n")
                          .arg(index)
                          .toUtf8();
    text += "# Benchmark skill\n\n";
    int line = 0;
    // Numbered step lines are added until the text reaches 2048 bytes, so it ends up slightly
    // longer. The index in the name and the steps makes each document's bytes differ.
    while (text.size() < 2048)
        text += QStringLiteral("Step %1: do the thing for skill %2 carefully.\n")
                    .arg(++line)
                    .arg(index)
                    .toUtf8();
    return text;
}

QStringList buildSkills(const QString& root, int count, int firstIndex) {
    QStringList documents;
    for (int i = firstIndex; i < firstIndex + count; ++i) {
        // The index is zero-padded to at least five digits, so 7 becomes skill-00007; an index of
        // 100000 or more just gets more digits.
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

// Adds 32 bytes for each readable document, so the caller gets a result the hashing feeds. Files
// that fail to open are skipped.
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

// Takes its own copy to sort. An even count gives the upper middle value; the benches pass kRuns
// (5) values, which gives index 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<QList<int>> countsFromArguments(int argc, char** argv, int fallback) {
    QList<int> counts;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int count = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // One bad argument rejects the whole list: "10000 0" gives no counts at all.
        if (!ok || count <= 0)
            return std::nullopt;
        counts.append(count);
    }
    if (counts.isEmpty())
        counts.append(fallback);
    return counts;
}

bool runShellScript(const QString& script, const QStringList& parameters) {
    QProcess shell;
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "bench" becomes $0, so the parameters start at $1 and "$@" in the script covers exactly
    // them. -e stops at the first failing command.
    shell.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-e"), QStringLiteral("-c"),
                                                       script, QStringLiteral("bench")} +
                                               parameters);
    // Waits with no time limit. A crash counts as failure even when the exit code is 0.
    return shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

void useOwnGitConfiguration(const QString& root) {
    QDir().mkpath(root + QStringLiteral("/home"));
    // Set in this process's environment, so every git started after this call inherits them.
    // GIT_CONFIG_NOSYSTEM also keeps the system-wide file out.
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(root + QStringLiteral("/gitconfig")));
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
}

bool makeBareRemotes(const QStringList& folders) {
    // The identity is passed with -c, so the commit needs no user.name or user.email in any
    // configuration file.
    return runShellScript(QStringLiteral(R"(
for folder in "$@"; do
    git init --quiet --bare -b main "$folder.git"
    git init --quiet -b main "$folder"
    git -C "$folder" add --all
    git -C "$folder" -c user.name=Bench -c user.email=bench@vesk.invalid commit --quiet -m First
    git -C "$folder" push --quiet "$folder.git" HEAD:main
done
)"),
                          folders);
}

bool runUnchangedRefreshCommands(const QStringList& checkouts) {
    return runShellScript(QStringLiteral(R"(
for checkout in "$@"; do
    cd "$checkout"
    git remote get-url -- origin > /dev/null
    git rev-parse --verify --end-of-options HEAD > /dev/null
    (cd / && git check-ref-format --branch main > /dev/null)
    git fetch --prune -- origin main 2> /dev/null
    git rev-parse --verify --end-of-options origin/main > /dev/null
done
)"),
                          checkouts);
}

StallMeter::StallMeter() {
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    // The clock starts together with m_lastBeat at 0, so the first gap is measured from
    // construction. Beats come only while the event loop runs, so a busy GUI thread shows up as
    // one long gap.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestGap = std::max(m_longestGap, now - m_lastBeat);
        m_lastBeat = now;
    });
    m_timer.start();
}

} // namespace Bench
