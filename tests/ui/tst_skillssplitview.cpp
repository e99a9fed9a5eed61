/*
 * Checks that the first pane of the skills split view opens at a width read from settings, kept
 * between 320 and 560 pixels, holds that width while the view is resized, and writes moves of the
 * divider back to settings. Each test function gets a fresh TestEnvironment and settings storage
 * from init. `show` builds a window holding a split view over that storage. `drag` presses the
 * real handle with the mouse, while `dragTo` calls the protected `moveSplitter` through
 * `DraggableSplit` to land on an exact pixel.
 */
#include "WidgetTestSupport.h"

#include "support/WaitLimit.h"

#include "ui/shell/SkillsSplitView.h"

#include <QSplitterHandle>
#include <QTest>

#include <limits>

namespace {
// Moves the divider the way a drag of its handle does.
struct DraggableSplit : SkillsSplitView {
    using SkillsSplitView::moveSplitter;
    using SkillsSplitView::SkillsSplitView;
};
} // namespace

class TestSkillsSplitView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    // A new environment for each test function keeps a width stored by one test from reaching the
    // next.
    void init() {
        env = std::make_unique<TestEnvironment>();
        settings = WidgetTest::sceneStorage(*env);
    }
    // Releases the settings before the environment that `sceneStorage` built them from.
    void cleanup() {
        settings.reset();
        env.reset();
    }

    void storedWidthOpensWithinBounds_data();
    void storedWidthOpensWithinBounds();
    void narrowWindowKeepsTheLowerBound();
    void windowResizeKeepsTheCatalogWidth();
    void dragStoresOnlyMovesOverOnePixel();
    void widthSurvivesRecreatingTheView();

private:
    // A split view in a window of the given width, shown.
    struct Shown {
        // Owns the split view too, since the view is created as the window's child.
        std::unique_ptr<QWidget> window;
        SkillsSplitView* split = nullptr;
    };
    Shown show(int width);
    static void drag(SkillsSplitView* split, int by);
    // Moves the divider as a drag of its handle does, to an exact position.
    static void dragTo(SkillsSplitView* split, int position);

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<QSettings> settings;
};

// Both the window and the split are resized because the split is a plain child with no layout, so
// resizing the window alone would leave the split at its default size.
TestSkillsSplitView::Shown TestSkillsSplitView::show(int width) {
    Shown shown;
    shown.window = std::make_unique<QWidget>();
    // Always a `DraggableSplit`, which is what makes the `static_cast` in `dragTo` valid; the two
    // panes are empty widgets.
    shown.split = new DraggableSplit(new QWidget, new QWidget, *settings, shown.window.get());
    shown.window->resize(width, 500);
    shown.split->resize(width, 500);
    shown.window->show();
    // The result is not checked; the tests go on to compare pane sizes after this wait.
    [[maybe_unused]] const bool exposed =
        QTest::qWaitForWindowExposed(shown.window.get(), Fixtures::kWaitLimitMs);
    return shown;
}

// `handle(1)` is the handle between pane 0 and pane 1. The press, move and release all happen at
// the handle's centre shifted by `by` pixels horizontally.
void TestSkillsSplitView::drag(SkillsSplitView* split, int by) {
    QSplitterHandle* handle = split->handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(by, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(by, 0));
}

void TestSkillsSplitView::dragTo(SkillsSplitView* split, int position) {
    static_cast<DraggableSplit*>(split)->moveSplitter(position, 1);
}

void TestSkillsSplitView::storedWidthOpensWithinBounds_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("width");
    // Example: a stored 400.5 opens at 401. NaN, infinity and text fall back to 320, just as a
    // missing value does.
    QTest::newRow("none") << QVariant() << 320;
    QTest::newRow("too wide") << QVariant(1000.0) << 560;
    QTest::newRow("too narrow") << QVariant(100.0) << 320;
    QTest::newRow("within") << QVariant(400.5) << 401;
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << 320;
    QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << 320;
    QTest::newRow("text") << QVariant(QStringLiteral("wide")) << 320;
}

void TestSkillsSplitView::storedWidthOpensWithinBounds() {
    QFETCH(QVariant, stored);
    QFETCH(int, width);
    if (stored.isValid())
        settings->setValue(SkillsSplitView::settingsKey, stored);
    // At 1100 pixels the window leaves room above the 560 upper bound, so only the stored value
    // decides the width.
    const Shown shown = show(1100);
    QCOMPARE(shown.split->sizes().constFirst(), width);
}

void TestSkillsSplitView::narrowWindowKeepsTheLowerBound() {
    settings->setValue(SkillsSplitView::settingsKey, 500.0);
    // Less room than the lower bound plus the divider: the lower bound wins.
    const Shown shown = show(321);
    QCOMPARE(shown.split->sizes().constFirst(), 320);
}

void TestSkillsSplitView::windowResizeKeepsTheCatalogWidth() {
    settings->setValue(SkillsSplitView::settingsKey, 450.0);
    const Shown shown = show(1100);
    QCOMPARE(shown.split->sizes().constFirst(), 450);
    // Growing the view to 1300 and shrinking it to 900 leaves the first pane at 450, so the change
    // in space lands on the other pane.
    shown.split->resize(1300, 500);
    QCOMPARE(shown.split->sizes().constFirst(), 450);
    shown.split->resize(900, 500);
    QCOMPARE(shown.split->sizes().constFirst(), 450);
}

void TestSkillsSplitView::dragStoresOnlyMovesOverOnePixel() {
    settings->setValue(SkillsSplitView::settingsKey, 400.0);
    const Shown shown = show(1100);
    // A move from 400 to 401 is one pixel and leaves the stored 400 in place, whereas the move to
    // 402 is two pixels and is stored.
    dragTo(shown.split, 401);
    QCOMPARE(shown.split->sizes().constFirst(), 401);
    QCOMPARE(settings->value(SkillsSplitView::settingsKey).toDouble(), 400.0);
    dragTo(shown.split, 402);
    QCOMPARE(shown.split->sizes().constFirst(), 402);
    QCOMPARE(settings->value(SkillsSplitView::settingsKey).toDouble(), 402.0);
    // Drags stop at the bounds, and so does what is stored.
    dragTo(shown.split, 1000);
    QCOMPARE(shown.split->sizes().constFirst(), 560);
    QCOMPARE(settings->value(SkillsSplitView::settingsKey).toDouble(), 560.0);
    dragTo(shown.split, 10);
    QCOMPARE(shown.split->sizes().constFirst(), 320);
    QCOMPARE(settings->value(SkillsSplitView::settingsKey).toDouble(), 320.0);
}

void TestSkillsSplitView::widthSurvivesRecreatingTheView() {
    int dragged = 0;
    {
        // A real drag of the handle with the mouse.
        const Shown shown = show(1100);
        // With nothing stored the pane starts at 320, so a 130-pixel drag lands near 450; the 440
        // to 460 window leaves room for where on the handle the press lands.
        drag(shown.split, 130);
        dragged = shown.split->sizes().constFirst();
        QVERIFY(dragged > 440 && dragged < 460);
        QCOMPARE(settings->value(SkillsSplitView::settingsKey).toDouble(), double(dragged));
    }
    // A new view over the same settings has to open at the dragged width and also report it as its
    // target width.
    const Shown again = show(1100);
    QCOMPARE(again.split->sizes().constFirst(), dragged);
    QCOMPARE(again.split->targetWidth(), dragged);
}

QTEST_MAIN(TestSkillsSplitView)
#include "tst_skillssplitview.moc"
