// Times the main window over N generated skills (default 10000), offscreen:
//   ui_bench n=10000 keystroke_ms=... keystroke_worst_ms=... max_stall_ms=... stall_median_ms=...
// keystroke_ms is the median time from a key press in the sidebar's search field until the
// catalog list holds and paints the filtered rows, over a five-letter search typed one letter at
// a time (5 runs), and keystroke_worst_ms the slowest of those key presses. max_stall_ms is the
// longest the GUI thread went without serving a 5 ms heartbeat while the shown window went
// through its first refresh and a later one that finds a hundred changed skills, over all runs;
// stall_median_ms is the median of each run's longest. editor_keystroke_ms is the median time from
// a key press in the detail column's body editor until the editor holds the text and the quality
// card shows the draft's score, over five letters per run; sections_resynced_per_keystroke is how
// many of the column's sections each of those key presses synced. The extras hold a note on a
// hundred of the skills and on five skills gone from disk, which each catalog change looks for
// again. Usage: ui_bench [N ...]

#include "support/BenchSupport.h"

#include "codex/SkillDraftingService.h"
#include "editing/SkillFeatureState.h"
#include "library/DesktopServices.h"
#include "library/JsonSupport.h"
#include "library/LocaleCollation.h"
#include "model/ExperimentFlags.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "ui/detail/DetailSection.h"
#include "ui/kit/PillLabel.h"
#include "ui/shell/CatalogView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarView.h"
#include "ui/shell/SkillsWorkspaceView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

const char* const kWords[] = {"amber",   "basalt", "cedar",  "delta",  "ember",   "fjord",
                              "garnet",  "harbor", "indigo", "jasper", "kelp",    "lagoon",
                              "marble",  "nectar", "onyx",   "pebble", "quartz",  "ridge",
                              "saffron", "tundra", "umber",  "valley", "willow",  "xenon",
                              "yarrow",  "zephyr", "copper", "meadow", "granite", "orchid"};
constexpr int kWordCount = int(std::size(kWords));

// The search typed one letter at a time; each letter narrows the rows.
const QString kSearch = QStringLiteral("ridge");

// The letters typed into the detail column's body editor.
const QString kBodyTyping = QStringLiteral("notes");

int detailSyncCount(const QWidget& window) {
    int count = 0;
    for (const DetailSection* section : window.findChildren<DetailSection*>())
        count += section->syncCount();
    return count;
}

// Skills named from two words and a number, spread over the Codex and Claude folders.
QString skillName(int i) {
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kWords[i % kWordCount]),
             QLatin1String(kWords[(i / kWordCount) % kWordCount]))
        .arg(i);
}

QString skillFolder(const QString& home, int i) {
    return home +
           (i % 2 == 0 ? QStringLiteral("/.codex/skills/") : QStringLiteral("/.claude/skills/")) +
           skillName(i).replace(u' ', u'-');
}

void buildSkills(const QString& home, int count) {
    for (int i = 0; i < count; ++i) {
        const QString name = skillName(i);
        const QString folder = skillFolder(home, i);
        QDir().mkpath(folder);
        Bench::writeFile(folder + QStringLiteral("/SKILL.md"),
                         QStringLiteral("---\nname: %1\ndescription: Keeps the %2 notes tidy "
                                        "for release %3\n---\nBody %3\n")
                             .arg(name, QLatin1String(kWords[(i * 7) % kWordCount]))
                             .arg(i)
                             .toUtf8());
    }
}

// skill-features.json with a note on a hundred skills spread over the catalog, and on five
// skills no row shows.
QByteArray extrasWithNotes(const QString& home, int count) {
    SkillFeatureState extras;
    const SkillNote note{QStringLiteral("Check the release notes first."),
                         QDateTime::currentDateTimeUtc()};
    const int noted = std::min(count, 100);
    for (int i = 0; i < noted; ++i)
        extras.notesBySkill.insert(
            CatalogEntry::localFeatureKey(skillFolder(home, i * count / noted)), note);
    for (int i = 0; i < 5; ++i)
        extras.notesBySkill.insert(
            CatalogEntry::localFeatureKey(home + QStringLiteral("/.codex/skills/gone-%1").arg(i)),
            note);
    return encodeJsonDocument(extras.toJson());
}

bool run(int count) {
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/uib-XXXXXX"));
    if (!temporary.isValid())
        return false;
    const QString home = temporary.path() + QStringLiteral("/home");
    buildSkills(home, count);
    const QString data = temporary.path() + QStringLiteral("/data");
    QDir().mkpath(data + QStringLiteral("/Vesk"));
    Bench::writeFile(data + QStringLiteral("/Vesk/state.json"),
                     R"({"completedFirstLaunchOnboarding": true})");
    Bench::writeFile(data + QStringLiteral("/Vesk/skill-features.json"),
                     extrasWithNotes(home, count));
    QSettings sceneStorage(temporary.path() + QStringLiteral("/scene.ini"), QSettings::IniFormat);

    std::vector<double> keystrokes;
    std::vector<double> stalls;
    std::vector<double> editorKeystrokes;
    std::vector<double> resyncsPerKeystroke;
    for (int runIndex = 0; runIndex < Bench::kRuns; ++runIndex) {
        AppModel model(makeAppModelServices(
                           home,
                           {data + QStringLiteral("/Vesk"), data + QStringLiteral("/Trellik")},
                           std::make_shared<SystemClock>(), localeCollator(),
                           std::make_shared<Bench::NoDesktop>()),
                       ProductSurfacePolicy{false});
        // The bench opens no screen that needs the Codex helper.
        SkillDraftingService drafting([] { return std::optional<CodexExecutableConfiguration>(); },
                                      std::make_shared<Bench::NoDesktop>());
        MainWindow window(model, drafting, sceneStorage);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        QListView* list = window.content()->skillsWorkspace()->catalog()->list();

        double stall = 0;
        {
            Bench::StallMeter meter;
            QCoro::waitFor(model.start());
            QCoreApplication::processEvents();
            stall = meter.longestGapMs();
        }
        if (list->model()->rowCount() != count) {
            std::fprintf(stderr, "the list has %d rows, expected %d\n", list->model()->rowCount(),
                         count);
            return false;
        }
        const QList<CatalogEntry>& rows = model.catalog().catalogEntries();
        const QString firstFolder = skillFolder(home, 0);
        const auto noted = std::find_if(rows.cbegin(), rows.cend(), [&](const CatalogEntry& row) {
            return row.path() == firstFolder;
        });
        if (noted == rows.cend() || !model.extras().privateNote(*noted)) {
            std::fprintf(stderr, "the first skill shows no note\n");
            return false;
        }
        // A later refresh that finds a hundred skills changed on disk.
        for (int i = 0; i < std::min(count, 100); ++i) {
            Bench::writeFile(skillFolder(home, i) + QStringLiteral("/SKILL.md"),
                             QStringLiteral("---\nname: %1\ndescription: Changed in run %2\n"
                                            "---\nBody\n")
                                 .arg(skillName(i))
                                 .arg(runIndex)
                                 .toUtf8());
        }
        {
            Bench::StallMeter meter;
            QCoro::waitFor(model.refresh(std::nullopt, true, false));
            QCoreApplication::processEvents();
            stall = std::max(stall, meter.longestGapMs());
        }
        stalls.push_back(stall);

        QLineEdit* search = window.content()->sidebar()->searchField();
        search->setFocus();
        for (QChar letter : kSearch) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(search, letter.toLatin1());
            QCoreApplication::processEvents();
            list->viewport()->repaint();
            keystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (list->model()->rowCount() != model.catalog().filteredEntries().size() ||
            list->model()->rowCount() == 0 || list->model()->rowCount() == count) {
            std::fprintf(stderr, "the search left %d rows\n", list->model()->rowCount());
            return false;
        }

        // Typing in the detail column with the quality card shown.
        model.setExperiment(ExperimentFlag::skillQualityScore, true);
        model.catalog().selectEntry(model.catalog().filteredEntries().constFirst());
        QCoreApplication::processEvents();
        auto* body = window.findChild<QPlainTextEdit*>(QStringLiteral("bodyEditor"));
        auto* score = window.findChild<PillLabel*>(QStringLiteral("qualityScorePill"));
        if (!body || !score || !body->isEnabled()) {
            std::fprintf(stderr, "the detail column shows no editable body and quality card\n");
            return false;
        }
        body->setFocus();
        body->moveCursor(QTextCursor::End);
        const int syncsBefore = detailSyncCount(window);
        for (QChar letter : kBodyTyping) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(body, letter.toLatin1());
            QCoreApplication::processEvents();
            editorKeystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
            const std::optional<SkillQuality> quality = model.extras().qualityScore(
                model.catalog().catalogEntry(model.catalog().selectedEntryID()));
            if (!quality ||
                score->text() != QString::number(quality->score) + QStringLiteral("/100")) {
                std::fprintf(stderr, "the quality card does not show the draft's score\n");
                return false;
            }
        }
        if (!model.editor().editorDraft().body.endsWith(kBodyTyping) ||
            !body->toPlainText().endsWith(kBodyTyping)) {
            std::fprintf(stderr, "the editor does not hold the typed text\n");
            return false;
        }
        resyncsPerKeystroke.push_back(double(detailSyncCount(window) - syncsBefore) /
                                      double(kBodyTyping.size()));
    }
    QTextStream(stdout) << QStringLiteral("ui_bench n=%1 keystroke_ms=%2 keystroke_worst_ms=%3 "
                                          "max_stall_ms=%4 stall_median_ms=%5 "
                                          "editor_keystroke_ms=%6 "
                                          "sections_resynced_per_keystroke=%7\n")
                               .arg(count)
                               .arg(Bench::median(keystrokes), 0, 'f', 2)
                               .arg(*std::max_element(keystrokes.begin(), keystrokes.end()), 0, 'f',
                                    2)
                               .arg(*std::max_element(stalls.begin(), stalls.end()), 0, 'f', 1)
                               .arg(Bench::median(stalls), 0, 'f', 1)
                               .arg(Bench::median(editorKeystrokes), 0, 'f', 2)
                               .arg(Bench::median(resyncsPerKeystroke), 0, 'f', 1);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::optional<QList<int>> counts = Bench::countsFromArguments(argc, argv, 10000);
    if (!counts) {
        std::fprintf(stderr, "usage: ui_bench [N ...]\n");
        return 2;
    }
    for (int count : *counts) {
        if (!run(count))
            return 1;
    }
    return 0;
}
