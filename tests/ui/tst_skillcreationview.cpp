#include "WidgetTestSupport.h"

#include "codex/DraftingPrompt.h"
#include "model/ModelOperation.h"
#include "model/SkillCatalog.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/BusyIndicator.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/SeparatorLine.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/screens/SkillCreationFieldLabel.h"
#include "ui/screens/SkillCreationOutlinedField.h"
#include "ui/screens/SkillCreationStepRow.h"
#include "ui/screens/SkillCreationView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SkillCreationModalView.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

// A reply with no account that still requires sign-in; the view treats it as signed out and shows
// the setup banner.
const QJsonObject noAccount{{"account", QJsonValue::Null}, {"requiresOpenaiAuth", true}};
// A reply with an account of type apiKey, which lets drafting go ahead.
const QJsonObject apiKeyAccount{{"account", QJsonObject{{"type", "apiKey"}}},
                                {"requiresOpenaiAuth", true}};

// Leading spaces and a trailing newline are part of the request on purpose: the service's brief
// keeps them, while the initial prompt label shows the text trimmed.
const QString brief("  Write release notes from a changelog.\n");
// The fake's answer to the first draft; its name is also the folder name the save tests look for.
const SkillEditorDraft drafted{"release-notes", "Writes release notes from a changelog.",
                               "# Steps\n\n1. Read the changelog.\n2. Group the changes."};

// One suggested supporting file in the shape the fake's answer carries.
QJsonObject supportingFile(const QString& path, const QString& kind, const QString& purpose) {
    return {{"path", path}, {"kind", kind}, {"purpose", purpose}};
}

// The first and third entries share a path but differ in kind, so the view has to keep them as
// separate rows (three rows, two separator lines).
const QJsonArray suggestedFiles{
    supportingFile("references/style.md", "reference", "The house style for release notes."),
    supportingFile("scripts/collect.sh", "script", "Collects merged pull requests."),
    supportingFile("references/style.md", "asset", "A logo to put at the top.")};

// Builds the fake's turn answer for a draft, with an empty fourth argument and the three
// suggestions above.
QString answer(const SkillEditorDraft& draft) {
    return FakeAppServer::draftAnswer(draft.name, draft.description, draft.body, {},
                                      suggestedFiles);
}

// Types into the focused widget as a user does, one key at a time.
void type(QWidget* widget, const QString& text) {
    // Focus is set first so the keys reach the widget as they would reach the focused editor,
    // which shortcut handling relies on.
    widget->setFocus();
    QTest::keyClicks(widget, text);
}

// What a line or text editor shows, and what of it is selected.
QString shownText(const QWidget* field) {
    // Callers pass only line edits or plain text editors; for anything else the second cast would
    // be null.
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    return qobject_cast<const QPlainTextEdit*>(field)->toPlainText();
}

QString selectedText(const QWidget* field) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->selectedText();
    // QTextCursor::selectedText marks line breaks with U+2029; turning them back into \n lets the
    // result be compared with texts such as drafted.body.
    return qobject_cast<const QPlainTextEdit*>(field)->textCursor().selectedText().replace(
        QChar::ParagraphSeparator, u'\n');
}

// Shoots the widget in the light and the dark palette, and checks that its texts read in both.
void shootLightAndDark(QWidget* widget, const QString& name) {
    // The guard puts the light palette back on every exit, including an early return from a failed
    // QCOMPARE, so later tests never start dark.
    const auto light = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    WidgetTest::saveShot(widget, name + QStringLiteral("-light"));
    // An empty list means the helper found no text it counts as faint against the light palette.
    QCOMPARE(WidgetTest::faintTexts(widget), QStringList());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(widget, name + QStringLiteral("-dark"));
    QCOMPARE(WidgetTest::faintTexts(widget), QStringList());
    // Only the dark palette is also checked for painting, after its screenshot.
    QVERIFY(WidgetTest::paintsOnPalette(widget, WidgetTest::darkPalette()));
}

} // namespace

// Each test gets a fresh model fixture; the sheet under test holds a reference to the service in
// `drafting`, which the fixture keeps for the whole test.
class TestSkillCreationView : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void onlyTheSpinnerUntilTheAccountIsKnown();
    void blankRequestCannotBeDrafted();
    void signedOutAccountNeedsSetup();
    void draftShowsTheSecondStep();
    void controlReturnInTheRequestDrafts();
    void failedDraftShowsWhy();
    void refineSendsTheTrimmedPromptAndClearsIt();
    void typingWhileRefiningIsRefusedNotDropped_data();
    void typingWhileRefiningIsRefusedNotDropped();
    void typingIntoTheRequestWhileDraftingIsRefused_data();
    void typingIntoTheRequestWhileDraftingIsRefused();
    void escapeAsksBeforeDiscardingTheDraft();
    void cancelWithoutADraftClosesAndForgets();
    void savingCreatesSelectsAndCloses();
    void saveWaitingForTheTurnKeepsItsWindowAndSparesALaterOne();
    void failedSaveKeepsTheDraft();
    void existingSkillsFollowTheCatalog();
    void formComponents();
    void screenshots();

private:
    // Each call makes a server rooted at the fixture's "fake/" path, so it belongs to the current
    // test's environment.
    FakeAppServer fake() const { return FakeAppServer(env->path("fake/")); }
    // The sheet, shown, over a service of the fake helper.
    std::unique_ptr<SkillCreationModalView> openSheet(const FakeAppServer& server);
    // The sheet once it knows the account.
    std::unique_ptr<SkillCreationModalView> readySheet(const FakeAppServer& server);
    // Opens the sheet with an API-key account and a request typed, ready to draft.
    std::unique_ptr<SkillCreationModalView> sheetWithRequest(const FakeAppServer& server);
    // The fake knows an API-key account and answers the first draft of `brief` with `drafted`;
    // given a name, only once the test releases it, so the draft is still running until then.
    void scriptFirstDraft(FakeAppServer& server, const QString& heldUntil = {});
    // Drafts from the typed request.
    void draft(SkillCreationModalView& sheet);

    // Replaced by every openSheet call and by the MainWindow tests; it must outlive every sheet
    // that refers to it.
    std::unique_ptr<SkillDraftingService> drafting;
    // The id the service's next scripted request is expected to carry.
    qint64 nextID = 1;
};

void TestSkillCreationView::init() {
    setUpFixture(Fixtures::utc("2026-12-01T09:30:00Z"));
    model = makeModel();
    // The fixture object persists across test functions, so the id count starts again for each
    // one.
    nextID = 1;
}

void TestSkillCreationView::cleanup() {
    // The service is released before the fixture it was built from, since it was given the
    // fixture's clock and desktop.
    drafting.reset();
    tearDownFixture();
}

std::unique_ptr<SkillCreationModalView>
TestSkillCreationView::openSheet(const FakeAppServer& server) {
    // A new service for every sheet, talking to this test's scripted fake.
    drafting = WidgetTest::draftingService(server, clock, desktop);
    auto sheet = std::make_unique<SkillCreationModalView>(*model, model->catalog(), model->editor(),
                                                          *drafting, nullptr);
    sheet->show();
    // Activation is requested because the sheet's keys, such as Escape and Ctrl+S, work only in
    // the active window.
    sheet->activateWindow();
    // The window's keys work only in the active window, which a loaded machine may take a
    // while to report.
    [&] { QVERIFY(QTest::qWaitForWindowActive(sheet.get(), Fixtures::kWaitLimitMs)); }();
    // The sheet is returned even after a failed wait; the failure is already recorded for the
    // test.
    return sheet;
}

std::unique_ptr<SkillCreationModalView>
TestSkillCreationView::readySheet(const FakeAppServer& server) {
    auto sheet = openSheet(server);
    SkillCreationView* view = sheet->creationView();
    // QTRY_VERIFY returns from the enclosing function on failure, which must return void, so it
    // runs inside a lambda here to fit a function that returns the sheet.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!view->isCheckingAvailability(), Fixtures::kWaitLimitMs); }();
    return sheet;
}

std::unique_ptr<SkillCreationModalView>
TestSkillCreationView::sheetWithRequest(const FakeAppServer& server) {
    auto sheet = readySheet(server);
    // The request is set through the service rather than typed; the request editor shows the
    // service's brief.
    drafting->setBrief(brief);
    return sheet;
}

void TestSkillCreationView::scriptFirstDraft(FakeAppServer& server, const QString& heldUntil) {
    // With nextID at 1, the state refresh's replies end at id 3 and the draft turn is 4, as
    // refineSendsTheTrimmedPromptAndClearsIt spells out with its literal ids.
    server.answerStateRefresh(nextID, apiKeyAccount, {}, "T1");
    // The expected prompt has no existing skills, the untrimmed brief, no earlier draft and no
    // refinement.
    server.startTurn(nextID++, "T1", makeDraftingPrompt({}, brief, std::nullopt, std::nullopt));
    // Only with a name is the answer held, so without one the draft ends as soon as it is asked
    // for.
    if (!heldUntil.isEmpty())
        server.waitForRelease(heldUntil);
    server.answerTurn("T1", answer(drafted));
}

void TestSkillCreationView::draft(SkillCreationModalView& sheet) {
    SkillCreationView* view = sheet.creationView();
    QVERIFY(view->draftButton()->isEnabled());
    QTest::mouseClick(view->draftButton(), Qt::LeftButton);
    // Clicking Draft needs the button enabled; the draft then arrives asynchronously, so the test
    // waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(drafting->hasGeneratedDraft(), Fixtures::kWaitLimitMs);
}

void TestSkillCreationView::onlyTheSpinnerUntilTheAccountIsKnown() {
    FakeAppServer server = fake();
    // The handshake takes id 1 and the account read id 2, and the account reply is held until the
    // test releases "account".
    server.handshake(1).expectRequest("account/read", 2).waitForRelease("account");
    server.reply(2, apiKeyAccount);
    auto sheet = openSheet(server);
    SkillCreationView* view = sheet->creationView();
    QVERIFY(view->isCheckingAvailability());
    // The helper has been asked and has not answered: still only the spinner.
    QTRY_COMPARE_WITH_TIMEOUT(server.transcript().size(), 3, Fixtures::kWaitLimitMs);
    // Any pending UI update runs before the checks, so a spinner still shown is not just a late
    // repaint.
    QCoreApplication::processEvents();
    QVERIFY(view->isCheckingAvailability());
    // The availability spinner is found by its object name.
    QVERIFY(view->findChild<QWidget*>("availabilityCheck")->isVisible());
    QVERIFY(!view->requestStep()->isVisible());
    QVERIFY(!view->draftButton()->isVisible());

    server.release("account");
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCheckingAvailability(), Fixtures::kWaitLimitMs);
    QVERIFY(!view->findChild<QWidget*>("availabilityCheck")->isVisible());
    QVERIFY(view->requestStep()->isVisible());
    QCOMPARE(view->stepLabel()->fullText(), QStringLiteral("(Step 1)"));
    QCOMPARE(view->findChild<DataLabel*>("creationTitle")->fullText(),
             QStringLiteral("Create Skill"));
    // With an account and no error there is nothing to explain.
    QVERIFY(!view->statusBanner()->isVisible());
}

void TestSkillCreationView::blankRequestCannotBeDrafted() {
    FakeAppServer server = fake();
    // A null thread name: this refresh starts no thread.
    server.answerStateRefresh(nextID, apiKeyAccount, {}, QString());
    auto sheet = readySheet(server);
    SkillCreationView* view = sheet->creationView();
    QCOMPARE(view->draftButton()->text(), QStringLiteral("Draft Skill"));
    QVERIFY(!view->draftButton()->isEnabled());

    QPlainTextEdit* request = view->requestEditor()->editor();
    type(request, QStringLiteral("   "));
    // A plain Return types a newline into the request rather than drafting, as the brief of three
    // spaces and \n shows.
    QTest::keyClick(request, Qt::Key_Return);
    QCOMPARE(drafting->brief(), QStringLiteral("   \n"));
    // A brief of white space only keeps Draft disabled.
    QVERIFY(!view->draftButton()->isEnabled());
    // Only white space still shows the placeholder.
    QVERIFY(view->requestEditor()->placeholder()->isVisible());

    // One visible character is enough to enable Draft and hide the placeholder.
    type(request, QStringLiteral("x"));
    QVERIFY(view->draftButton()->isEnabled());
    QVERIFY(!view->requestEditor()->placeholder()->isVisible());
}

void TestSkillCreationView::signedOutAccountNeedsSetup() {
    FakeAppServer server = fake();
    server.answerStateRefresh(nextID, noAccount, {}, QString());
    auto sheet = readySheet(server);
    SkillCreationView* view = sheet->creationView();
    // Typing while signed out still leaves Draft disabled, as checked below.
    type(view->requestEditor()->editor(), QStringLiteral("Write release notes."));

    QVERIFY(view->statusBanner()->isVisible());
    QCOMPARE(view->statusTitle()->fullText(), QStringLiteral("Generation unavailable"));
    QCOMPARE(view->statusMessage()->fullText(),
             QStringLiteral("Skill generation will become available once setup is complete."));
    QCOMPARE(view->statusSymbol()->symbol(), QStringLiteral("info.circle.fill"));
    // A signed-out status is orange with an info symbol; a failed draft is red with a warning
    // triangle.
    QVERIFY(view->generationStatus()->color == Theme::NamedColor::orange);
    QVERIFY(!view->draftButton()->isEnabled());
}

void TestSkillCreationView::draftShowsTheSecondStep() {
    FakeAppServer server = fake();
    // The draft answer is held so the drafting state can be checked before it arrives.
    scriptFirstDraft(server, "draft");
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();

    QTest::mouseClick(view->draftButton(), Qt::LeftButton);
    // Generating starts as soon as the button is clicked, before any reply.
    QVERIFY(drafting->isGenerating());
    QCOMPARE(view->draftButton()->text(), QStringLiteral("Drafting..."));
    QVERIFY(!view->draftButton()->isEnabled());
    QVERIFY(view->actionSpinner()->isVisible());
    // Cancel stays usable while drafting, unlike while saving.
    QVERIFY(view->cancelButton()->isEnabled());
    server.release("draft");

    // Once the draft arrives, the view switches to its second step.
    QTRY_VERIFY_WITH_TIMEOUT(drafting->hasGeneratedDraft(), Fixtures::kWaitLimitMs);
    QCOMPARE(view->stepLabel()->fullText(), QStringLiteral("(Step 2)"));
    QVERIFY(view->draftStep()->isVisible());
    QVERIFY(!view->requestStep()->isVisible());
    QVERIFY(!view->actionSpinner()->isVisible());
    QVERIFY(!view->draftButton()->isVisible());
    QVERIFY(view->saveButton()->isVisible());
    QVERIFY(view->saveButton()->isEnabled());
    QCOMPARE(view->nameField()->text(), drafted.name);
    // The fixed sizes the view gives the name field, instructions editor and refine editor.
    QCOMPARE(view->nameField()->width(), 300);
    QCOMPARE(view->descriptionField()->text(), drafted.description);
    QCOMPARE(view->instructionsEditor()->text(), drafted.body);
    QCOMPARE(view->instructionsEditor()->height(), 216);
    QVERIFY(!view->instructionsEditor()->placeholder()->isVisible());
    QCOMPARE(view->refineEditor()->height(), 78);
    QCOMPARE(view->initialPrompt()->fullText(),
             QStringLiteral("Write release notes from a changelog."));
    QCOMPARE(view->refineButton()->text(), QStringLiteral("Refine"));

    // Two suggestions of one path are two rows; the last row has no line under it.
    const QList<QWidget*> rows = view->supportingFiles()->findChildren<QWidget*>(
        "supportingFileRow", Qt::FindDirectChildrenOnly);
    // The duplicate path is not merged: all three suggestions appear.
    QCOMPARE(rows.size(), 3);
    QStringList shown;
    for (const QWidget* row : rows) {
        shown.append(row->findChild<DataLabel*>("supportingFilePath")->fullText() + " | " +
                     row->findChild<DataLabel*>("supportingFileKind")->fullText() + " | " +
                     row->findChild<DataLabel*>("supportingFilePurpose")->fullText());
    }
    // The view capitalises the kind: "reference" is shown as "Reference".
    QCOMPARE(shown, QStringList({"references/style.md | Reference | The house style for release "
                                 "notes.",
                                 "scripts/collect.sh | Script | Collects merged pull requests.",
                                 "references/style.md | Asset | A logo to put at the top."}));
    // Counts the separator lines under the rows: three rows give two.
    int lines = 0;
    for (const QWidget* row : rows)
        lines += row->findChildren<SeparatorLine*>().size();
    QCOMPARE(lines, 2);

    // Edits write through to the draft at once.
    QLineEdit* name = view->nameField()->lineEdit();
    // Selecting all first makes the typing replace the name instead of adding to it.
    name->selectAll();
    type(name, QStringLiteral("changelog-notes"));
    QCOMPARE(drafting->draftName(), QStringLiteral("changelog-notes"));
    // A name of one space counts as blank and disables Save.
    name->clear();
    QTest::keyClicks(name, QStringLiteral(" "));
    QVERIFY(!view->saveButton()->isEnabled());
    // The key saves nothing while the button is disabled.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // No error and no activity line show that Ctrl+S did not try to save.
    QVERIFY(!model->errorMessage());
    QVERIFY(activityMessages(*model).isEmpty());
    QVERIFY(sheet->isVisible());
}

void TestSkillCreationView::controlReturnInTheRequestDrafts() {
    FakeAppServer server = fake();
    scriptFirstDraft(server, "draft");
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();
    QPlainTextEdit* request = view->requestEditor()->editor();
    request->setFocus();
    // The cursor is at the end, so a plain newline would have been added after the brief.
    request->moveCursor(QTextCursor::End);

    QTest::keyClick(request, Qt::Key_Return, Qt::ControlModifier);
    // The keys drafted instead of adding a line to the request.
    QCOMPARE(drafting->brief(), brief);
    QVERIFY(drafting->isGenerating());
    server.release("draft");
    QTRY_VERIFY_WITH_TIMEOUT(drafting->hasGeneratedDraft(), Fixtures::kWaitLimitMs);

    // In step 2 the same keys draft nothing.
    QTest::keyClick(view->instructionsEditor()->editor(), Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Return in the instructions editor does not start a new draft.
    QVERIFY(!drafting->isGenerating());
}

void TestSkillCreationView::failedDraftShowsWhy() {
    FakeAppServer server = fake();
    server.answerStateRefresh(nextID, apiKeyAccount, {}, "T1");
    // The turn ends with status failed and the message "Quota reached", which the banner shows as
    // it is.
    server.startTurn(nextID++, "T1", makeDraftingPrompt({}, brief, std::nullopt, std::nullopt))
        .send(R"({"method":"turn/completed","params":{"threadId":"T1",)"
              R"("turn":{"id":"t","status":"failed","error":{"message":"Quota reached"}}}})"
              "\n");
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();
    QTest::mouseClick(view->draftButton(), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(view->statusBanner()->isVisible(), Fixtures::kWaitLimitMs);
    QCOMPARE(view->statusTitle()->fullText(), QStringLiteral("Generation unavailable"));
    QCOMPARE(view->statusMessage()->fullText(), QStringLiteral("Quota reached"));
    QCOMPARE(view->statusSymbol()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    QVERIFY(view->generationStatus()->color == Theme::NamedColor::red);
    QCOMPARE(view->stepLabel()->fullText(), QStringLiteral("(Step 1)"));
    // A failed draft keeps the request as typed, so it can be tried again.
    QCOMPARE(drafting->brief(), brief);
    // Draft is enabled again only after the failure has been handled, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(view->draftButton()->isEnabled(), Fixtures::kWaitLimitMs);
}

void TestSkillCreationView::refineSendsTheTrimmedPromptAndClearsIt() {
    const SkillEditorDraft refined{"release-notes", "Short release notes.", "# Steps\n\nShort.\n"};
    FakeAppServer server = fake();
    server.answerStateRefresh(nextID, apiKeyAccount, {}, "T1");
    // The ids follow the calls: draft turn 4 on T1, then the refinement opens thread T2 as 5 and
    // sends turn 6, whose prompt carries the earlier draft and the trimmed "Make it shorter.".
    server.startTurn(4, "T1", makeDraftingPrompt({}, brief, std::nullopt, std::nullopt))
        .answerTurn("T1", answer(drafted))
        .startThread(5, "T2", SkillDraftingService::draftingBaseInstructions(),
                     SkillDraftingService::draftingDeveloperInstructions())
        .startTurn(6, "T2",
                   makeDraftingPrompt({}, brief, drafted, QStringLiteral("Make it shorter.")))
        .waitForRelease("refine")
        .answerTurn("T2", answer(refined));
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();
    draft(*sheet);

    type(view->refineEditor()->editor(), QStringLiteral("  Make it shorter. "));
    QTest::keyClick(view->refineEditor()->editor(), Qt::Key_Return);
    // The refine prompt keeps the spaces and newline as typed; only what is sent is trimmed.
    QCOMPARE(view->refinementPrompt(), QStringLiteral("  Make it shorter. \n"));
    QTest::mouseClick(view->refineButton(), Qt::LeftButton);
    QCOMPARE(view->refineButton()->text(), QStringLiteral("Refining..."));
    QVERIFY(!view->refineButton()->isEnabled());
    QVERIFY(view->refineSpinner()->isVisible());
    // Save is disabled while a refinement runs.
    QVERIFY(!view->saveButton()->isEnabled());
    server.release("refine");

    QTRY_COMPARE_WITH_TIMEOUT(drafting->draftDescription(), refined.description,
                              Fixtures::kWaitLimitMs);
    QCOMPARE(view->descriptionField()->text(), refined.description);
    // After the answer the refine prompt is emptied, in the view and in its editor.
    QCOMPARE(view->refinementPrompt(), QString());
    QCOMPARE(view->refineEditor()->text(), QString());
    QVERIFY(!view->refineSpinner()->isVisible());
    QCOMPARE(view->refineButton()->text(), QStringLiteral("Refine"));
}

void TestSkillCreationView::typingWhileRefiningIsRefusedNotDropped_data() {
    QTest::addColumn<bool>("answered");
    QTest::newRow("refinement answered") << true;
    QTest::newRow("refinement failed") << false;
}

// The answer of a refinement replaces the name, description and instructions and empties the
// refine prompt. While it is awaited those fields take no typing, so nothing typed meanwhile is
// silently dropped when it comes; they stay readable and selectable, and take typing again once
// the refinement has ended, whichever way.
void TestSkillCreationView::typingWhileRefiningIsRefusedNotDropped() {
    // Run once with the refinement answered and once with it failing.
    QFETCH(bool, answered);
    const SkillEditorDraft refined{"short-release-notes", "Short release notes.",
                                   "# Steps\n\nKeep it short."};
    FakeAppServer server = fake();
    // No hold on the first draft: only the refinement is held.
    scriptFirstDraft(server);
    // The refinement opens thread T2 with the service's base and developer instructions.
    server.startThread(nextID++, "T2", SkillDraftingService::draftingBaseInstructions(),
                       SkillDraftingService::draftingDeveloperInstructions());
    server
        .startTurn(nextID++, "T2",
                   makeDraftingPrompt({}, brief, drafted, QStringLiteral("Make it shorter.")))
        .waitForRelease("refine");
    if (answered) {
        server.answerTurn("T2", answer(refined));
    } else {
        server.send(R"({"method":"turn/completed","params":{"threadId":"T2",)"
                    R"("turn":{"id":"t","status":"failed","error":{"message":"Quota reached"}}}})"
                    "\n");
    }
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();
    draft(*sheet);
    type(view->refineEditor()->editor(), QStringLiteral("Make it shorter."));
    QTest::mouseClick(view->refineButton(), Qt::LeftButton);
    QVERIFY(drafting->isGenerating());
    if (answered)
        shootLightAndDark(sheet.get(), QStringLiteral("skill-creation-refining"));

    // Each field paired with the text it must keep while the refinement runs.
    const QList<std::pair<QWidget*, QString>> fields{
        {view->nameField()->lineEdit(), drafted.name},
        {view->descriptionField()->lineEdit(), drafted.description},
        {view->instructionsEditor()->editor(), drafted.body},
        {view->refineEditor()->editor(), QStringLiteral("Make it shorter.")}};
    for (const auto& [field, text] : fields) {
        type(field, QStringLiteral("Typed meanwhile"));
        // Return is pressed as well, since a plain text editor that took keys would gain a
        // newline.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shownText(field), text);
        // Read-only, not disabled: the text can still be selected and copied.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedText(field), text);
    }
    // The service's draft is unchanged too, not only what the fields show.
    QCOMPARE(drafting->currentDraft(), std::optional(drafted));
    QCOMPARE(view->refinementPrompt(), QStringLiteral("Make it shorter."));
    server.release("refine");

    QTRY_VERIFY_WITH_TIMEOUT(!drafting->isGenerating(), Fixtures::kWaitLimitMs);
    // A failed refinement leaves the earlier draft in place.
    const SkillEditorDraft shown = answered ? refined : drafted;
    QCOMPARE(view->nameField()->text(), shown.name);
    QCOMPARE(view->descriptionField()->text(), shown.description);
    QCOMPARE(view->instructionsEditor()->text(), shown.body);
    for (const auto& [field, text] : fields) {
        field->setFocus();
        // Ctrl+End moves to the end in both line edits and plain text editors, so " again" is
        // appended.
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral(" again"));
        QVERIFY2(shownText(field).endsWith(QStringLiteral(" again")), qPrintable(shownText(field)));
    }
    // Each field writes through again: every draft field gains " again".
    QCOMPARE(drafting->currentDraft(),
             std::optional(SkillEditorDraft{shown.name + " again", shown.description + " again",
                                            shown.body + " again"}));
    // The refine prompt was emptied when the refinement ended, whichever way, so only " again" is
    // left.
    QCOMPARE(view->refinementPrompt(), QStringLiteral(" again"));
}

void TestSkillCreationView::typingIntoTheRequestWhileDraftingIsRefused_data() {
    QTest::addColumn<bool>("answered");
    QTest::newRow("draft answered") << true;
    QTest::newRow("draft failed") << false;
}

// The draft is asked for the request as it is when Draft is pressed, and shows that request as
// its initial prompt. While the draft is awaited the request takes no typing, so what it shows
// is what was sent; it stays readable and selectable, and takes typing again when the draft
// fails.
void TestSkillCreationView::typingIntoTheRequestWhileDraftingIsRefused() {
    QFETCH(bool, answered);
    FakeAppServer server = fake();
    // Either run holds the draft reply under "draft"; only what is released differs.
    if (answered) {
        scriptFirstDraft(server, "draft");
    } else {
        server.answerStateRefresh(nextID, apiKeyAccount, {}, "T1");
        // The failed run holds a failed turn completion instead of the answer.
        server.startTurn(nextID++, "T1", makeDraftingPrompt({}, brief, std::nullopt, std::nullopt))
            .waitForRelease("draft")
            .send(R"({"method":"turn/completed","params":{"threadId":"T1",)"
                  R"("turn":{"id":"t","status":"failed","error":{"message":"Quota reached"}}}})"
                  "\n");
    }
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();
    QPlainTextEdit* request = view->requestEditor()->editor();
    QTest::mouseClick(view->draftButton(), Qt::LeftButton);
    QVERIFY(drafting->isGenerating());
    if (answered)
        shootLightAndDark(sheet.get(), QStringLiteral("skill-creation-drafting"));

    type(request, QStringLiteral("Typed meanwhile"));
    // If the read-only request took any of these keys, it would gain text or lose the trailing
    // newline of the brief.
    QTest::keyClick(request, Qt::Key_Return);
    QTest::keyClick(request, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(request, Qt::Key_Backspace);
    QCOMPARE(request->toPlainText(), brief);
    QCOMPARE(drafting->brief(), brief);
    QTest::keyClick(request, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A still selects the text, so it stays selectable.
    QCOMPARE(selectedText(request), brief);
    server.release("draft");

    if (answered) {
        QTRY_VERIFY_WITH_TIMEOUT(drafting->hasGeneratedDraft(), Fixtures::kWaitLimitMs);
        QCOMPARE(view->initialPrompt()->fullText(),
                 QStringLiteral("Write release notes from a changelog."));
        // An answered draft moves to step 2, so the rest applies only to the failed run.
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!drafting->isGenerating(), Fixtures::kWaitLimitMs);
    QCOMPARE(view->stepLabel()->fullText(), QStringLiteral("(Step 1)"));
    QTest::keyClick(request, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(request, QStringLiteral("Keep it short."));
    // After the failure, typing is appended after the brief's trailing newline.
    QCOMPARE(drafting->brief(), brief + QStringLiteral("Keep it short."));
}

void TestSkillCreationView::escapeAsksBeforeDiscardingTheDraft() {
    FakeAppServer server = fake();
    scriptFirstDraft(server);
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();
    draft(*sheet);
    type(view->refineEditor()->editor(), QStringLiteral("Add an example."));

    // With a draft, Escape asks first instead of closing the window.
    QTest::keyClick(view->nameField()->lineEdit(), Qt::Key_Escape);
    QMessageBox* confirmation = view->discardConfirmation();
    QVERIFY(confirmation && confirmation->isVisible());
    QCOMPARE(confirmation->windowTitle(), QStringLiteral("Discard skill draft?"));
    QCOMPARE(confirmation->text(), QStringLiteral("Discard skill draft?"));
    QCOMPARE(confirmation->informativeText(),
             QStringLiteral("Your generated skill draft will be removed from the create window."));
    QStringList buttons;
    for (QAbstractButton* button : confirmation->buttons())
        buttons.append(button->text());
    // Sorted first, because QMessageBox orders its buttons by the platform's style.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Discard Draft", "Keep Editing"}));

    // The buttons are found by their object names.
    QTest::mouseClick(confirmation->findChild<QPushButton*>("keepEditingButton"), Qt::LeftButton);
    // The confirmation goes away after the click has been handled, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(!view->discardConfirmation(), Fixtures::kWaitLimitMs);
    QVERIFY(sheet->isVisible());
    QVERIFY(drafting->hasGeneratedDraft());
    QCOMPARE(drafting->draftName(), drafted.name);
    // Keep Editing leaves the refine prompt as it was.
    QCOMPARE(view->refinementPrompt(), QStringLiteral("Add an example."));
    QCOMPARE(view->stepLabel()->fullText(), QStringLiteral("(Step 2)"));

    // Closing the window asks too, and stays open meanwhile.
    QVERIFY(!sheet->close());
    // The window stays visible while the confirmation is open.
    QVERIFY(sheet->isVisible());
    confirmation = view->discardConfirmation();
    QVERIFY(confirmation);
    QTest::mouseClick(confirmation->findChild<QPushButton*>("discardDraftButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), Fixtures::kWaitLimitMs);
    // Discarding clears the draft, the brief, the name and the suggestions in the service.
    QVERIFY(!drafting->hasGeneratedDraft());
    QCOMPARE(drafting->brief(), QString());
    QCOMPARE(drafting->draftName(), QString());
    QVERIFY(drafting->suggestedSupportingFiles().isEmpty());
}

void TestSkillCreationView::cancelWithoutADraftClosesAndForgets() {
    FakeAppServer server = fake();
    server.answerStateRefresh(nextID, apiKeyAccount, {}, QString());
    auto sheet = sheetWithRequest(server);
    // The flag is set so the test can see that closing the sheet clears it.
    model->setShowingSkillCreationModal(true);
    QTest::mouseClick(sheet->creationView()->cancelButton(), Qt::LeftButton);
    QVERIFY(!sheet->isVisible());
    // Without a draft, Cancel closes at once and no confirmation is created.
    QVERIFY(!sheet->creationView()->discardConfirmation());
    QVERIFY(!model->isShowingSkillCreationModal());
    QCOMPARE(drafting->brief(), QString());
}

void TestSkillCreationView::savingCreatesSelectsAndCloses() {
    // Onboarding is completed and a new model started so MainWindow shows the full app; the
    // experiment flag turns the drafting assistant on.
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    FakeAppServer server = fake();
    scriptFirstDraft(server);
    // The service is built directly here; MainWindow opens the sheet itself when the model's flag
    // is set.
    drafting = WidgetTest::draftingService(server, clock, desktop);
    auto settings = WidgetTest::sceneStorage(*env);
    MainWindow window(*model, *drafting, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The experiments destination is selected first so the later move to skills can be seen.
    model->setSelectedSidebarDestination(SidebarDestination::experiments);

    model->setShowingSkillCreationModal(true);
    // Setting the flag makes the content view create the sheet.
    SkillCreationModalView* sheet = window.content()->skillCreationSheet();
    QVERIFY(sheet);
    SkillCreationView* view = sheet->creationView();
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCheckingAvailability(), Fixtures::kWaitLimitMs);
    drafting->setBrief(brief);
    draft(*sheet);
    // Ctrl+S from inside an editor saves.
    QTest::keyClick(view->instructionsEditor()->editor(), Qt::Key_S, Qt::ControlModifier);

    // A successful save closes the sheet, so the content view no longer has one.
    QTRY_VERIFY_WITH_TIMEOUT(!window.content()->skillCreationSheet(), Fixtures::kWaitLimitMs);
    // The skill folder is named after the draft's name, release-notes.
    const QString folder = env->home() + "/.vesk/skills/release-notes";
    QVERIFY(QFileInfo::exists(folder + "/SKILL.md"));
    QVERIFY(Fixtures::readFile(folder + "/SKILL.md").contains("1. Read the changelog."));
    QVERIFY(!model->isShowingSkillCreationModal());
    // After saving, the sidebar moves to skills and selects the new entry.
    QVERIFY(model->selectedSidebarDestination() == SidebarDestination::skills);
    const std::optional<CatalogEntry> selected =
        model->catalog().catalogEntry(model->catalog().selectedEntryID());
    QVERIFY(selected);
    QCOMPARE(selected->displayName(), drafted.name);
    QCOMPARE(activityMessages(*model).constFirst(),
             QStringLiteral("Created new skill release-notes"));
    // The service is cleared once the save is done.
    QVERIFY(!drafting->hasGeneratedDraft());
    QCOMPARE(drafting->brief(), QString());
}

// Save pressed while an install holds the model's turn: the window shows the save under way and
// offers no way to drop the draft until it has ended, so what gets created is what the window
// still shows. Should the window go meanwhile all the same (the app closes it), the save still
// runs and, once it ends, leaves a window opened since as the user left it.
void TestSkillCreationView::saveWaitingForTheTurnKeepsItsWindowAndSparesALaterOne() {
    WidgetTest::completeOnboarding(*env);
    startNewModel();
    model->setExperiment(ExperimentFlag::skillDraftingAssistant, true);
    FakeAppServer server = fake();
    scriptFirstDraft(server);
    // The second window's check of the account.
    server.answerStateRefresh(nextID, apiKeyAccount, {}, "T2");
    drafting = WidgetTest::draftingService(server, clock, desktop);
    auto settings = WidgetTest::sceneStorage(*env);
    MainWindow window(*model, *drafting, *settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    model->setShowingSkillCreationModal(true);
    // A QPointer becomes null when the sheet is deleted, which the test later waits for.
    QPointer<SkillCreationModalView> first = window.content()->skillCreationSheet();
    QVERIFY(first);
    SkillCreationView* view = first->creationView();
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCheckingAvailability(), Fixtures::kWaitLimitMs);
    drafting->setBrief(brief);
    draft(*first);

    // The operation holds the model's turn until it is reset, so the save below has to wait.
    std::optional<ModelOperation> install = Fixtures::awaitTask(model->beginOperation());
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    // Lets the sheet show its saving state before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!view->cancelButton()->isEnabled());
    QCOMPARE(view->saveButton()->text(), QStringLiteral("Saving..."));
    QVERIFY(!view->saveButton()->isEnabled());
    QVERIFY(view->actionSpinner()->isVisible());
    QCOMPARE(view->savingNote()->fullText(),
             QStringLiteral("Saving the skill. Cancel is available again if the save fails."));
    // An empty list means the saving note is actually shown.
    QCOMPARE(WidgetTest::unshownTexts(first, {view->savingNote()->fullText()}), QStringList());
    // Neither Escape nor the window's close button drops the draft meanwhile, and the fields
    // keep what is being saved.
    QTest::keyClick(view->nameField()->lineEdit(), Qt::Key_Escape);
    QVERIFY(!first->close());
    QVERIFY(!view->discardConfirmation());
    QVERIFY(first->isVisible());
    type(view->instructionsEditor()->editor(), QStringLiteral("Typed while saving"));
    // Typing in the instructions while saving changes nothing in the draft.
    QCOMPARE(drafting->currentDraft(), std::optional(drafted));
    QVERIFY(!view->refineButton()->isEnabled());
    shootLightAndDark(first, QStringLiteral("skill-creation-saving"));

    // Clearing the flag removes the first sheet even though its save is still waiting.
    model->setShowingSkillCreationModal(false);
    QTRY_VERIFY_WITH_TIMEOUT(!first, Fixtures::kWaitLimitMs);
    // The second sheet runs its own account check, answered by the refresh scripted for T2.
    model->setShowingSkillCreationModal(true);
    QPointer<SkillCreationModalView> second = window.content()->skillCreationSheet();
    QVERIFY(second);
    QPointer<SkillCreationView> secondView = second->creationView();
    QTRY_VERIFY_WITH_TIMEOUT(!secondView->isCheckingAvailability(), Fixtures::kWaitLimitMs);
    type(secondView->requestEditor()->editor(), QStringLiteral("Summarise a pull request."));

    // Releasing the operation lets the waiting save go on.
    install.reset();
    // The activity line is the closing refresh's last step; what follows it runs straight on.
    QTRY_COMPARE_WITH_TIMEOUT(activityMessages(*model).constFirst(),
                              QStringLiteral("Created new skill release-notes"),
                              Fixtures::kWaitLimitMs);
    // The saved skill is selected in the catalog.
    QCOMPARE(model->catalog().catalogEntry(model->catalog().selectedEntryID())->displayName(),
             drafted.name);
    QVERIFY(Fixtures::readFile(env->home() + "/.vesk/skills/release-notes/SKILL.md")
                .contains("1. Read the changelog."));
    // Lets anything queued after the activity line run before checking that the second window
    // survived.
    QCoreApplication::processEvents();
    QVERIFY(model->isShowingSkillCreationModal());
    QVERIFY(second && second->isVisible());
    QVERIFY(window.content()->skillCreationSheet() == second);
    // The save did not clear the service's brief, which now holds the second window's request.
    QCOMPARE(drafting->brief(), QStringLiteral("Summarise a pull request."));
    QCOMPARE(secondView->requestEditor()->text(), QStringLiteral("Summarise a pull request."));
}

void TestSkillCreationView::failedSaveKeepsTheDraft() {
    // A skill already using the release-notes folder makes the save fail.
    Fixtures::makeSkill(env->home() + "/.vesk/skills/release-notes", "release-notes");
    FakeAppServer server = fake();
    scriptFirstDraft(server);
    auto sheet = sheetWithRequest(server);
    SkillCreationView* view = sheet->creationView();
    draft(*sheet);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(model->errorMessage(), Fixtures::kWaitLimitMs);
    QCOMPARE(
        *model->errorMessage(),
        QStringLiteral("Another skill in this directory already uses the slug "
                       "\"release-notes\". Choose another name, or rename the other skill first."));
    // The failed save gives Save back after it has been handled, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(view->saveButton()->isEnabled(), Fixtures::kWaitLimitMs);
    QCOMPARE(view->saveButton()->text(), QStringLiteral("Save Skill"));
    QVERIFY(!view->savingNote()->isVisible());
    QVERIFY(view->cancelButton()->isEnabled());
    QVERIFY(sheet->isVisible());
    QVERIFY(drafting->hasGeneratedDraft());
    QCOMPARE(view->nameField()->text(), drafted.name);
    // The name can be corrected and saved again.
    type(view->nameField()->lineEdit(), QStringLiteral("-2"));
    QCOMPARE(drafting->draftName(), drafted.name + "-2");
}

void TestSkillCreationView::existingSkillsFollowTheCatalog() {
    // Two skills under two different home folders; the second has an empty summary.
    Fixtures::makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "First skill");
    Fixtures::makeSkill(env->home() + "/.claude/skills/beta", "beta", "");
    model->catalog().setSortOrder(CatalogSortOrder::alphabeticalAscending);
    // Starting the model loads the catalog the view reads from.
    WidgetTest::start(*model);
    SkillCreationView view(*model, model->catalog(), model->editor(),
                           *WidgetTest::draftingServiceWithoutHelper());
    QList<ExistingSkillSummary> expected;
    // The expected list is built in catalog order, so the comparison also checks the view keeps
    // that order.
    for (const CatalogEntry& entry : model->catalog().catalogEntries())
        expected.append({entry.displayName(), entry.summary()});
    QCOMPARE(expected.size(), 2);
    QCOMPARE(view.existingSkills(), expected);
    QVERIFY(expected.contains(ExistingSkillSummary{"alpha", "First skill"}));
    QVERIFY(expected.contains(ExistingSkillSummary{"beta", ""}));
}

void TestSkillCreationView::formComponents() {
    // The field label shows its text in upper case.
    QCOMPARE(SkillCreationFieldLabel(QStringLiteral("Initial prompt")).fullText(),
             QStringLiteral("INITIAL PROMPT"));
    // Upper case by the full mapping rules: ß becomes SS.
    QCOMPARE(SkillCreationFieldLabel(QStringLiteral("Straße")).fullText(),
             QStringLiteral("STRASSE"));
    // Stored in 64ths of a pixel.
    QVERIFY(qAbs(SkillCreationFieldLabel(QStringLiteral("x")).font().letterSpacing() - 0.8) < 0.01);

    SkillCreationOutlinedField field(QStringLiteral("Name"));
    // The label is in upper case while the placeholder keeps the name as given.
    QCOMPARE(field.findChild<SkillCreationFieldLabel*>()->fullText(), QStringLiteral("NAME"));
    QCOMPARE(field.lineEdit()->placeholderText(), QStringLiteral("Name"));

    BorderedTextEditor editor(BorderedTextEditor::Look::outlined);
    editor.setPlaceholder(QStringLiteral("Say what it does."));
    editor.setTextFont(Theme::font(Theme::TextStyle::body));
    editor.setFixedHeight(78);
    editor.resize(300, 78);
    editor.show();
    QVERIFY(editor.placeholder()->isVisible());
    // The placeholder lets mouse clicks through to the editor under it.
    QVERIFY(editor.placeholder()->testAttribute(Qt::WA_TransparentForMouseEvents));
    editor.setText(QStringLiteral(" \n\t"));
    // White space alone still shows the placeholder.
    QVERIFY(editor.placeholder()->isVisible());
    editor.setText(QStringLiteral(" a"));
    QVERIFY(!editor.placeholder()->isVisible());
    // A long text scrolls inside the fixed height.
    editor.setText(QString("line\n").repeated(40));
    // The fixed height holds with 40 lines of text.
    QCOMPARE(editor.height(), 78);

    BorderedTextEditor noPlaceholder(BorderedTextEditor::Look::outlined);
    noPlaceholder.setTextFont(Theme::font(Theme::TextStyle::body));
    noPlaceholder.setFixedHeight(216);
    noPlaceholder.show();
    // With no placeholder set, the label stays hidden even though the editor is empty.
    QVERIFY(!noPlaceholder.placeholder()->isVisible());

    SkillCreationStepRow step(QStringLiteral("wand.and.stars"), QStringLiteral("Generate a draft"),
                              QString("A long message that wraps. ").repeated(8));
    step.setFixedWidth(280);
    step.show();
    // At 280 pixels wide the repeated message wraps, so the row grows taller than 40.
    QVERIFY(step.height() > 40);
}

void TestSkillCreationView::screenshots() {
    FakeAppServer server = fake();
    // Signed out at first; signed in by the second refresh.
    server.answerStateRefresh(nextID, noAccount, {}, QString());
    scriptFirstDraft(server);
    auto sheet = openSheet(server);
    SkillCreationView* view = sheet->creationView();
    // This screenshot is taken while the account check is still running.
    WidgetTest::saveShot(sheet.get(), QStringLiteral("skill-creation-checking"));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isCheckingAvailability(), Fixtures::kWaitLimitMs);
    WidgetTest::saveShot(sheet.get(), QStringLiteral("skill-creation-step1-setup"));
    // An empty list means every listed text is shown.
    QCOMPARE(WidgetTest::unshownTexts(sheet.get(),
                                      {"Create Skill", "(Step 1)", "Generation unavailable",
                                       "Skill generation will become available once setup is "
                                       "complete."}),
             QStringList());

    // Signed in now: the status goes, and the request can be drafted.
    Fixtures::awaitTask(drafting->refreshState());
    // The second refresh signs in, so the banner goes away.
    QTRY_VERIFY_WITH_TIMEOUT(!view->statusBanner()->isVisible(), Fixtures::kWaitLimitMs);
    drafting->setBrief(brief);
    WidgetTest::saveShot(sheet.get(), QStringLiteral("skill-creation-step1-light"));
    QCOMPARE(WidgetTest::faintTexts(sheet.get()), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(sheet.get(), {"Write release notes from a changelog."}),
             QStringList());
    QVERIFY(view->draftButton()->isEnabled());
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(sheet.get(), QStringLiteral("skill-creation-step1-dark"));
    QCOMPARE(WidgetTest::faintTexts(sheet.get()), QStringList());
    QVERIFY(WidgetTest::paintsOnPalette(sheet.get(), WidgetTest::darkPalette()));
    // Back to the light palette before drafting.
    WidgetTest::usePalette(WidgetTest::lightPalette());
    draft(*sheet);
    WidgetTest::saveShot(sheet.get(), QStringLiteral("skill-creation-step2-light"));
    QCOMPARE(WidgetTest::faintTexts(sheet.get()), QStringList());
    QCOMPARE(WidgetTest::unshownTexts(sheet.get(), {"(Step 2)", drafted.name, drafted.description,
                                                    "1. Read the changelog."}),
             QStringList());
    // In step 2 the banner text is no longer shown.
    QCOMPARE(WidgetTest::unshownTexts(sheet.get(), {"Generation unavailable"}),
             QStringList({"Generation unavailable"}));
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::saveShot(sheet.get(), QStringLiteral("skill-creation-step2-dark"));
    QCOMPARE(WidgetTest::faintTexts(sheet.get()), QStringList());
    QVERIFY(WidgetTest::paintsOnPalette(sheet.get(), WidgetTest::darkPalette()));
    // The light palette is put back so later tests do not start dark.
    WidgetTest::usePalette(WidgetTest::lightPalette());
}

QTEST_MAIN(TestSkillCreationView)
#include "tst_skillcreationview.moc"
