/*
 * Opens the skill creation sheet over a real helper process, started offline in a home of its own,
 * with the skill drafting experiment turned on. initTestCase sets up the application and skips the
 * whole class when RealCodexHelper gives a reason the helper cannot run. init and cleanup build
 * and tear down the model fixture around the test. The test waits for the availability check to
 * end, then checks that a signed-out helper leads to the setup banner and a disabled Draft button,
 * and that Cancel closes the sheet and empties the brief.
 */
#include "WidgetTestSupport.h"

#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/RealCodexHelper.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/DataLabel.h"
#include "ui/screens/SkillCreationView.h"
#include "ui/shell/SkillCreationModalView.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

// Opens the skill creation window over the real `codex app-server` of the pinned Codex CLI, in
// a home of its own where nobody has signed in and nothing reaches the network.
class TestSkillCreationRealPeer : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedOutHelperNeedsSetup();
};

void TestSkillCreationRealPeer::initTestCase() {
    WidgetTest::setUpApplication();
    // A skip in initTestCase skips every test of the class, so a machine without the helper
    // reports skips rather than failures.
    if (const std::optional<QString> reason = RealCodexHelper::unavailableReason())
        QSKIP(qPrintable(*reason));
}

void TestSkillCreationRealPeer::init() {
    setUpFixture(Fixtures::utc("2026-12-01T09:30:00Z"));
}

void TestSkillCreationRealPeer::cleanup() {
    tearDownFixture();
}

void TestSkillCreationRealPeer::signedOutHelperNeedsSetup() {
    model = makeModel();
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    // The lambda captures this configuration by value, so the service gets the same offline helper
    // whenever it asks for one.
    const CodexExecutableConfiguration helper = RealCodexHelper::offline(*env);
    // Generous for a helper that starts slowly on a loaded machine.
    SkillDraftingService drafting([helper] { return helper; }, desktop,
                                  SkillDraftingEnvironment{.timeLimits = {120s, 10s}});
    SkillCreationModalView sheet(*model, model->catalog(), model->editor(), drafting, nullptr);
    sheet.show();
    SkillCreationView* view = sheet.creationView();
    QVERIFY(view->isCheckingAvailability());

    // The wait is 180 000 ms, longer than the larger of the service's two limits (120 s), so a
    // slow start should end inside the service rather than at this timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCheckingAvailability(), 180'000);
    // No error: a signed-out account is reported through the banner, not as a service error.
    QCOMPARE(drafting.lastErrorMessage().value_or(QString()), QString());
    QVERIFY(!drafting.account());
    QVERIFY(view->statusBanner()->isVisible());
    QCOMPARE(view->statusTitle()->fullText(), QStringLiteral("Generation unavailable"));
    QCOMPARE(view->statusMessage()->fullText(),
             QStringLiteral("Skill generation will become available once setup is complete."));
    QCOMPARE(view->stepLabel()->fullText(), QStringLiteral("(Step 1)"));
    view->requestEditor()->editor()->setFocus();
    QTest::keyClicks(view->requestEditor()->editor(), QStringLiteral("Summarise a changelog."));
    // Typed text alone does not enable Draft while generation is unavailable.
    QVERIFY(!view->draftButton()->isEnabled());
    WidgetTest::saveShot(&sheet, QStringLiteral("skill-creation-real-helper"));

    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    QVERIFY(!sheet.isVisible());
    // Cancel also forgets the request typed above.
    QCOMPARE(drafting.brief(), QString());
}

QTEST_MAIN(TestSkillCreationRealPeer)
#include "tst_skillcreationrealpeer.moc"
