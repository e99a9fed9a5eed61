#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class AppModel;

namespace Bench {

// A home folder of `count` generated skills: the first half in ~/.codex/skills, the rest in the
// managed library ~/.vesk/skills, each linked from ~/.claude/skills. Returns the documents.
QStringList buildSkillHome(const QString& home, int count);

// The application model over `home`, its state in `data`, with the collaboration surface off.
std::unique_ptr<AppModel> makeModel(const QString& home, const QString& data);

} // namespace Bench
