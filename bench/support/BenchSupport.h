#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

#include "library/DesktopServices.h"

#include <functional>
#include <optional>
#include <vector>

// Shared pieces of the benchmark programs: generated skill folders, git remotes and timing.
namespace Bench {

constexpr int kRuns = 5;

void writeFile(const QString& path, const QByteArray& bytes);

// About 2 KB: frontmatter with a name and a description, then a markdown body.
QByteArray skillDocument(int index);

// Creates `count` skill folders named skill-NNNNN (numbered from `firstIndex`) below `root`,
// each with a SKILL.md and three supporting files, one in a subfolder. Returns the documents.
QStringList buildSkills(const QString& root, int count, int firstIndex = 0);

// The floor every scan is measured against: read each document and hash it, nothing else.
qsizetype readAndHash(const QStringList& documents);

double milliseconds(const std::function<void()>& work);
double median(std::vector<double> values);

// The counts given on the command line, or `fallback`; none when an argument is not a count.
std::optional<QList<int>> countsFromArguments(int argc, char** argv, int fallback);

// Runs /bin/sh -e -c with the script and the positional parameters; false when it fails.
bool runShellScript(const QString& script, const QStringList& parameters);

// Points git at a configuration of the benchmark's own inside `root`, never the user's.
void useOwnGitConfiguration(const QString& root);

// Commits everything in each folder and pushes it to a new bare repository on "main" beside
// it, named after the folder with ".git" appended.
bool makeBareRemotes(const QStringList& folders);

// The git commands one refresh of a GitHub source runs when its remote has nothing new, run
// one after the other from a shell loop for each checkout: the floor of a refresh's git work.
bool runUnchangedRefreshCommands(const QStringList& checkouts);

// Measures the longest gap between 5 ms heartbeats of the event loop while it lives.
class StallMeter {
public:
    StallMeter();
    double longestGapMs() const { return double(m_longestGap) / 1e6; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_lastBeat = 0;
    qint64 m_longestGap = 0;
};

// The benchmarks never reach the desktop.
class NoDesktop final : public DesktopServices {
public:
    bool revealInFileManager(const QString&, std::function<void()>) override { return false; }
    void copyToClipboard(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }
    std::optional<QString> chooseDirectory(const QString&, const QString&) override {
        return std::nullopt;
    }
};

} // namespace Bench
