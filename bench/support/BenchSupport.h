#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QList>

#include <functional>
#include <optional>
#include <vector>

// Shared pieces of the benchmark programs: generated skill folders and timing.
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

} // namespace Bench
