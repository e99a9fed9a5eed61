/*
 * Lays out a generated home whose skills are split between a Codex folder and the managed library,
 * with Claude links into the library, and builds an AppModel over such a home for the benchmarks.
 */
#include "SkillHome.h"

#include "BenchSupport.h"

#include "library/LocaleCollation.h"
#include "model/AppModel.h"
#include "model/AppModelServices.h"

#include <QDir>
#include <QFile>

namespace Bench {

QStringList buildSkillHome(const QString& home, int count) {
    const QString codexSkills = home + QStringLiteral("/.codex/skills");
    const QString library = home + QStringLiteral("/.vesk/skills");
    const QString claudeSkills = home + QStringLiteral("/.claude/skills");
    // An odd count puts the extra skill in the library: 5 gives 2 Codex skills and 3 library
    // skills numbered 2 to 4. The loop below uses the same numbers.
    const int half = count / 2;
    QStringList documents = buildSkills(codexSkills, half);
    documents += buildSkills(library, count - half, half);
    QDir().mkpath(claudeSkills);
    for (int i = half; i < count; ++i) {
        const QString name = QStringLiteral("skill-%1").arg(i, 5, 10, QChar(u'0'));
        // The result of QFile::link is not checked.
        QFile::link(library + u'/' + name, claudeSkills + u'/' + name);
    }
    return documents;
}

std::unique_ptr<AppModel> makeModel(const QString& home, const QString& data) {
    return std::make_unique<AppModel>(
        makeAppModelServices(
            home, {data + QStringLiteral("/Vesk"), data + QStringLiteral("/Trellik")},
            std::make_shared<SystemClock>(), localeCollator(), std::make_shared<NoDesktop>()),
        ProductSurfacePolicy{false});
}

} // namespace Bench
