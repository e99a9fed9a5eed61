/*
 * Drives the detail view's four experiment-gated extras sections (example prompts, runbook
 * checklist, skill dependencies and template variables) through real widgets in a shown, active
 * window. Before each test, init builds a fresh fixture and the alpha skill on disk. The test then
 * calls startModel to build the model and select alpha, turns on a flag, and opens the view with
 * shownView. Widgets are found by object name; shown() sorts the visible matches by screen height,
 * so list indices line up with stored item order. Checks read back the model's extras, the
 * skill-features JSON on disk, activity messages, copied texts and label text, and screenshots
 * captures each section in both palettes.
 */
#include "WidgetTestSupport.h"

#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "support/WaitLimit.h"
#include "ui/detail/DetailSlots.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/ExamplePromptsSection.h"
#include "ui/detail/TemplateVariablesSection.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

using Fixtures::makeSkill;

namespace {

// Looks up a descendant of type T with the given object name; findChild searches recursively by
// default. A missing child aborts the whole run with qFatal rather than failing one check, so
// callers dereference the result without null checks. When several children share the name it
// returns whichever findChild yields first, so it suits names that are unique within the parent.
template <typename T> T* find(const QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child named %s", name);
    return child;
}

// The visible children of one kind and name, top to bottom.
template <typename T> QList<T*> shown(const QWidget& parent, const char* name) {
    QList<T*> visible;
    // findChildren also returns hidden widgets, such as editors from an earlier state; isVisible
    // is false unless the widget and all its ancestors are shown, which filters them out.
    for (T* child : parent.findChildren<T*>(QString::fromLatin1(name))) {
        if (child->isVisible())
            visible.append(child);
    }
    // Comparing the global y of each widget's top-left corner puts the topmost first, so index 0
    // is the first item on screen; std::sort is not stable, so widgets at the same height have no
    // fixed order.
    std::sort(visible.begin(), visible.end(), [](T* a, T* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return visible;
}

// Returns the named DataLabel's fullText; a missing label aborts the run through find.
QString labelText(const QWidget& parent, const char* name) {
    return find<DataLabel>(parent, name)->fullText();
}

// The named button's text, for the visible button in each item editor, top to bottom.
QStringList texts(const QList<QLineEdit*>& fields) {
    QStringList result;
    for (const QLineEdit* field : fields)
        result.append(field->text());
    return result;
}

// Flushes queued LayoutRequest events for every receiver twelve times over, because handling one
// request can queue further requests for parent widgets; geometry is then settled before a shot is
// saved or painted colours are checked.
void settleLayouts() {
    for (int level = 0; level < 12; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

// Qt Test runs each private slot as a test case, calling init before and cleanup after each one,
// and feeds every _data slot's rows to the slot of the same name. ModelFixture supplies the env,
// clock, desktop and model used throughout; the helpers below wrap lookups that abort on failure,
// so a missing widget or entry stops the run instead of crashing on a null pointer.
class TestDetailExtras : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    // Runs once before every test case, unlike init, which runs before each.
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void sectionFollowsItsFlag_data();
    void sectionFollowsItsFlag();

    void examplesStartEmpty();
    void addedExamplesAppendNewOnes();
    void typingWritesThroughAndKeepsTheCaret_data();
    void typingWritesThroughAndKeepsTheCaret();
    void copyPrompt_data();
    void copyPrompt();
    void removingAnExampleKeepsTheOthers();
    void editorOfAMissingItemDrawsNothing();
    void examplesOfARepositoryEntry();

    void runbookStartsEmpty();
    void tickingAndResettingTheRunbook();
    void editingACompletedItemMovesItsDate();
    void addingAndRemovingItems_data();
    void addingAndRemovingItems();

    void dependencyMatchesTheCatalog_data();
    void dependencyMatchesTheCatalog();
    void dependencyKindPicker();

    void placeholdersDetectedInTheBody_data();
    void placeholdersDetectedInTheBody();
    void importingDetectedPlaceholders();
    void detectionFollowsTheDraft();
    void addVariableAddsOnePlaceholderOnce();

    void screenshots();

private:
    // Starts the model under test with alpha selected.
    void startModel();
    // The caller owns the view through the unique_ptr, so it is destroyed when the test function
    // returns; the default size is large enough for the tests' sections, and screenshots passes
    // its own.
    std::unique_ptr<DetailView> shownView(AppModel& model, int width = 1100, int height = 1400);
    QWidget& section(const DetailView& view, DetailSlot slot) const;
    CatalogEntry selected(const AppModel& model) const;
    QJsonObject storedFeatures() const;
    void refresh(AppModel& model);
    // Adds one item to the selected entry's list stored under `list`.
    void addItem(AppModel& model, const QString& list);

    // Directory of the alpha skill made in init; tests append "/SKILL.md" to rewrite its document
    // before the model starts.
    QString alpha;
};

// A new fixture and a new alpha skill per test keep stored extras, activity messages and the clock
// from leaking between test cases.
void TestDetailExtras::init() {
    setUpFixture();
    alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "Formats changelogs");
}

void TestDetailExtras::cleanup() {
    // Pairs with setUpFixture in init, so each test's files and model are dropped before the next
    // starts.
    tearDownFixture();
}

void TestDetailExtras::startModel() {
    // The model is built only here, after init, so a test can rewrite alpha's SKILL.md or add
    // skills such as beta beforehand and have them in the first catalog.
    startNewModel();
    const std::optional<CatalogEntry> entry = localEntry(*model, alpha);
    // Every test depends on alpha being selected, so a missing entry aborts rather than letting
    // later lookups dereference nothing.
    if (!entry)
        qFatal("the test skill is not in the catalog");
    model->catalog().selectEntry(entry);
}

std::unique_ptr<DetailView> TestDetailExtras::shownView(AppModel& model, int width, int height) {
    // The view is built from the model as it stands, so flags and items set before this call are
    // present from the first paint.
    auto view = std::make_unique<DetailView>(model);
    view->resize(width, height);
    view->show();
    // Waiting for exposure makes isVisible checks meaningful; each wait is bounded by kWaitLimitMs
    // and aborts the run on timeout.
    if (!QTest::qWaitForWindowExposed(view.get(), Fixtures::kWaitLimitMs))
        qFatal("the detail view was never shown");
    // activateWindow only asks for activation; the wait that follows confirms it, so QTest key
    // clicks reach the focused field and focusWidget checks after a refresh hold.
    view->activateWindow();
    if (!QTest::qWaitForWindowActive(view.get(), Fixtures::kWaitLimitMs))
        qFatal("the detail view never became active");
    return view;
}

QWidget& TestDetailExtras::section(const DetailView& view, DetailSlot slot) const {
    // Sections exist whether or not their flag is on, so this returns hidden sections too, which
    // sectionFollowsItsFlag relies on to assert they are invisible.
    auto* widget = view.findChild<QWidget*>(slotObjectName(slot));
    if (!widget)
        qFatal("no section %s", qPrintable(slotObjectName(slot)));
    return *widget;
}

CatalogEntry TestDetailExtras::selected(const AppModel& model) const {
    // Looks the entry up by the selected ID on every call rather than caching it, so callers see
    // the entry as it is after a catalog rebuild or a new selection.
    return *model.catalog().catalogEntry(model.catalog().selectedEntryID());
}

QJsonObject TestDetailExtras::storedFeatures() const {
    // Reads and parses the file on every call, so checks see what reached disk, not only the
    // model's memory; if the file is missing or is not JSON, fromJson yields a null document whose
    // object() is empty, so every list reads as absent.
    return QJsonDocument::fromJson(
               Fixtures::readFile(env->dataDirectory() + "/Vesk/skill-features.json"))
        .object();
}

// A whole refresh, as the app runs one in the background: it republishes everything.
void TestDetailExtras::refresh(AppModel& model) {
    // awaitTask blocks until the refresh task finishes, so the republish and every widget update
    // it causes are done before the caller asserts.
    Fixtures::awaitTask(model.refresh(std::nullopt, true, false));
}

void TestDetailExtras::addItem(AppModel& model, const QString& list) {
    // The list names match the top-level keys of the stored features file, which lets
    // typingWritesThroughAndKeepsTheCaret use one row value both to add the item here and to read
    // it back from disk.
    const CatalogEntry entry = selected(model);
    if (list == u"examplePromptsBySkill")
        model.extras().addItem<SkillExamplePrompt>(entry);
    else if (list == u"runbookItemsBySkill")
        model.extras().addItem<SkillRunbookItem>(entry);
    else if (list == u"dependenciesBySkill")
        model.extras().addItem<SkillDependency>(entry);
    else if (list == u"templateVariablesBySkill")
        model.extras().addItem<SkillTemplateVariable>(entry);
    else
        qFatal("no list %s", qPrintable(list));
}

void TestDetailExtras::sectionFollowsItsFlag_data() {
    // Each row pairs a flag with the section it gates and a heading that must appear inside that
    // section.
    QTest::addColumn<ExperimentFlag>("flag");
    QTest::addColumn<DetailSlot>("slot");
    QTest::addColumn<QString>("title");
    QTest::newRow("example prompts")
        << ExperimentFlag::skillExamplePrompts << DetailSlot::examplePrompts << "Example Prompts";
    QTest::newRow("runbook checklist") << ExperimentFlag::skillRunbookChecklists
                                       << DetailSlot::runbookChecklist << "Runbook Checklist";
    QTest::newRow("skill dependencies") << ExperimentFlag::skillDependencies
                                        << DetailSlot::skillDependencies << "Skill Dependencies";
    QTest::newRow("template variables") << ExperimentFlag::skillTemplateVariables
                                        << DetailSlot::templateVariables << "Template Variables";
}

// Checks that the same section widget hides and shows as its flag changes after the view is built,
// and that enabling one extras flag shows no other extras section.
void TestDetailExtras::sectionFollowsItsFlag() {
    QFETCH(ExperimentFlag, flag);
    QFETCH(DetailSlot, slot);
    QFETCH(QString, title);
    startModel();
    auto view = shownView(*model);
    QWidget& shownSection = section(*view, slot);
    // The section widget exists before its flag is on but stays hidden, so the view reacts to
    // setExperiment on the live widget instead of being rebuilt.
    QVERIFY(!shownSection.isVisible());

    model->setExperiment(flag, true);
    QVERIFY(shownSection.isVisible());
    // Collects every QLabel text in the section recursively; the heading only has to be among
    // them, and the joined list becomes the failure message.
    QStringList labels;
    for (const QLabel* label : shownSection.findChildren<QLabel*>())
        labels.append(label->text());
    QVERIFY2(labels.contains(title), qPrintable(labels.join(u'|')));

    // Every other extras section stays away.
    for (DetailSlot other : {DetailSlot::examplePrompts, DetailSlot::runbookChecklist,
                             DetailSlot::skillDependencies, DetailSlot::templateVariables}) {
        // Skips the section under test, so each row checks the other three stay hidden.
        if (other != slot)
            QVERIFY(!section(*view, other).isVisible());
    }

    // Turning the flag back off must hide the very widget shown a moment ago.
    model->setExperiment(flag, false);
    QVERIFY(!shownSection.isVisible());
}

// With no items stored, the section shows only its empty-state text, lists no editor and still
// offers the add button.
void TestDetailExtras::examplesStartEmpty() {
    startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    QVERIFY(find<DataLabel>(examples, "noExamples")->isVisible());
    QCOMPARE(labelText(examples, "noExamples"),
             QStringLiteral("No examples yet. Add one to capture a good invocation and the "
                            "outcome you want to preserve."));
    QVERIFY(shown<ExamplePromptEditor>(examples, "examplePromptEditor").isEmpty());
    QVERIFY(find<QPushButton>(examples, "addExampleButton")->isEnabled());
}

void TestDetailExtras::addedExamplesAppendNewOnes() {
    startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    auto* add = find<QPushButton>(examples, "addExampleButton");

    // Each click adds a stored item and the section redraws from the model; after the first, the
    // empty-state label must be gone.
    add->click();
    QVERIFY(!find<DataLabel>(examples, "noExamples")->isVisible());
    QList<ExamplePromptEditor*> editors =
        shown<ExamplePromptEditor>(examples, "examplePromptEditor");
    QCOMPARE(editors.size(), 1);
    QCOMPARE(find<QLineEdit>(*editors.first(), "exampleTitleField")->text(),
             QStringLiteral("New Example"));
    QCOMPARE(
        find<BorderedTextEditor>(*editors.first(), "examplePromptText")->editor()->toPlainText(),
        QString());
    QCOMPARE(
        find<BorderedTextEditor>(*editors.first(), "exampleOutcomeText")->editor()->toPlainText(),
        QString());
    // The new item's stamp is the fixture clock's now, formatted through DateText, so the label
    // matches only if the date came from the injected clock.
    QCOMPARE(labelText(*editors.first(), "exampleUpdatedAt"),
             QStringLiteral("Updated ") + DateText::dateAndTime(clock->now()));

    add->click();
    editors = shown<ExamplePromptEditor>(examples, "examplePromptEditor");
    QCOMPARE(editors.size(), 2);
    const QList<SkillExamplePrompt> stored =
        model->extras().items<SkillExamplePrompt>(selected(*model));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).title, QStringLiteral("New Example"));
    QCOMPARE(stored.at(1).title, QStringLiteral("New Example"));
    // Two adds give two distinct IDs, and the editors in screen order carry the stored items' IDs
    // in stored order, so new items are appended below the existing ones.
    QVERIFY(stored.at(0).id != stored.at(1).id);
    QCOMPARE(editors.at(0)->itemID(), stored.at(0).id);
    QCOMPARE(editors.at(1)->itemID(), stored.at(1).id);
    const QString message = QStringLiteral("Added an example prompt for alpha");
    // New activity messages come first in the list, so the first two entries are the two adds,
    // whatever earlier messages exist.
    QCOMPARE(activityMessages(*model).mid(0, 2), (QStringList{message, message}));
}

void TestDetailExtras::typingWritesThroughAndKeepsTheCaret_data() {
    // Each row names the stored list, the field's object name and the key the field writes to;
    // stamps says whether updatedAt must move to the edit time, and every row here sets it.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("storedKey");
    QTest::addColumn<bool>("stamps");
    QTest::newRow("example title") << "examplePromptsBySkill"
                                   << "exampleTitleField"
                                   << "title" << true;
    QTest::newRow("example prompt") << "examplePromptsBySkill"
                                    << "examplePromptText"
                                    << "prompt" << true;
    QTest::newRow("example outcome") << "examplePromptsBySkill"
                                     << "exampleOutcomeText"
                                     << "expectedOutcome" << true;
    QTest::newRow("runbook item title") << "runbookItemsBySkill"
                                        << "runbookTitleField"
                                        << "title" << true;
}

void TestDetailExtras::typingWritesThroughAndKeepsTheCaret() {
    QFETCH(QString, list);
    QFETCH(QString, field);
    QFETCH(QString, storedKey);
    QFETCH(bool, stamps);
    startModel();
    // All four sections are switched on so any row's field is visible; only the row's list gets an
    // item, so the field name matches a single widget in the whole view.
    for (ExperimentFlag flag :
         {ExperimentFlag::skillExamplePrompts, ExperimentFlag::skillRunbookChecklists,
          ExperimentFlag::skillDependencies, ExperimentFlag::skillTemplateVariables})
        model->setExperiment(flag, true);
    addItem(*model, list);
    auto view = shownView(*model);
    const QStringList before = activityMessages(*model);

    // A plain findChild over the whole view is enough because the one added item yields one editor
    // holding this field.
    QWidget* input = view->findChild<QWidget*>(field);
    QVERIFY(input && input->isVisible());
    // BorderedTextEditor wraps an inner editor; caret moves, key clicks and the focus check all
    // target that inner widget.
    if (auto* bordered = qobject_cast<BorderedTextEditor*>(input))
        input = bordered->editor();
    // Covers QLineEdit and QPlainTextEdit, and treats any other input as a QTextEdit; the later
    // setCaret helper takes the same branches.
    const auto caret = [&]() -> int {
        if (auto* line = qobject_cast<QLineEdit*>(input))
            return line->cursorPosition();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
            return plain->textCursor().position();
        return qobject_cast<QTextEdit*>(input)->textCursor().position();
    };
    const auto setCaret = [&](int position) {
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            line->setCursorPosition(position);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(input)) {
            QTextCursor cursor = plain->textCursor();
            cursor.setPosition(position);
            plain->setTextCursor(cursor);
        } else {
            auto* rich = qobject_cast<QTextEdit*>(input);
            QTextCursor cursor = rich->textCursor();
            cursor.setPosition(position);
            rich->setTextCursor(cursor);
        }
    };
    // Reads the first item of the selected entry's array in the row's list from disk, keyed by the
    // entry's featureKey.
    const auto stored = [&] {
        return storedFeatures()
            .value(list)
            .toObject()
            .value(selected(*model).featureKey())
            .toArray()
            .at(0)
            .toObject();
    };

    // The user replaces the text, then moves the caret back into it and types more.
    clock->advance(90);
    input->setFocus();
    // QLineEdit selects through selectAll; the multi-line editors take Ctrl+A, so typing then
    // replaces any default text such as "New Example".
    if (auto* line = qobject_cast<QLineEdit*>(input))
        line->selectAll();
    else
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(input, "Review plan");
    // After "Review plan" (11 characters) the caret moves to 7, just after "Review "; typing "the
    // " there gives "Review the plan" and leaves the caret at 11.
    setCaret(7);
    QTest::keyClicks(input, "the ");
    QCOMPARE(stored().value(storedKey).toString(), QStringLiteral("Review the plan"));
    if (stamps)
        QCOMPARE(QDateTime::fromString(stored().value("updatedAt").toString(), Qt::ISODateWithMs),
                 clock->now());
    // Edits record nothing.
    QCOMPARE(activityMessages(*model), before);

    // A refresh republishes everything; the field keeps its text, focus and caret.
    refresh(*model);
    // Focus must still be on the same widget object after the refresh, which holds only if the
    // editor was updated in place rather than recreated.
    QCOMPARE(QApplication::focusWidget(), input);
    // 11 is where the caret was left: position 7 plus the four characters of "the ".
    QCOMPARE(caret(), 11);
    QTest::keyClicks(input, "x");
    // Typing at position 11 proves the caret really sits there: "x" lands between "the " and
    // "plan".
    QCOMPARE(stored().value(storedKey).toString(), QStringLiteral("Review the xplan"));
}

void TestDetailExtras::copyPrompt_data() {
    // Prompts made only of spaces, tabs and line breaks leave copy disabled; any other character
    // enables it, and the copied text is the prompt exactly as stored, surrounding spaces
    // included.
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces and line breaks") << QStringLiteral("  \n \t\n ") << false;
    QTest::newRow("one letter between spaces") << QStringLiteral(" a ") << true;
    QTest::newRow("several lines") << QStringLiteral("Summarise\n  the diff\n") << true;
}

void TestDetailExtras::copyPrompt() {
    QFETCH(QString, prompt);
    QFETCH(bool, enabled);
    startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    // The item is added and its prompt set through the model before the view exists, so the
    // button's enabled state comes from the first draw.
    model->extras().addItem<SkillExamplePrompt>(selected(*model));
    SkillExamplePrompt example =
        model->extras().items<SkillExamplePrompt>(selected(*model)).value(0);
    example.prompt = prompt;
    model->extras().updateItem(example, selected(*model));
    auto view = shownView(*model);
    auto* copy = find<QPushButton>(section(*view, DetailSlot::examplePrompts), "copyPromptButton");
    QCOMPARE(copy->isEnabled(), enabled);
    // Clicking is done for every row; QAbstractButton::click does nothing while the button is
    // disabled, so disabled rows must leave copiedTexts empty.
    copy->click();
    // The fixture's desktop services record each copy request in copiedTexts rather than touching
    // the system clipboard.
    QCOMPARE(desktop->copiedTexts, enabled ? QStringList{prompt} : QStringList());
}

void TestDetailExtras::removingAnExampleKeepsTheOthers() {
    startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    const CatalogEntry entry = selected(*model);
    for (const QString& title :
         {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}) {
        // Each new item is the last in the list, so last() picks the one just added before its
        // title and prompt are set.
        model->extras().addItem<SkillExamplePrompt>(entry);
        SkillExamplePrompt example = model->extras().items<SkillExamplePrompt>(entry).last();
        example.title = title;
        example.prompt = title + QStringLiteral(" prompt");
        model->extras().updateItem(example, entry);
    }
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    QList<ExamplePromptEditor*> editors =
        shown<ExamplePromptEditor>(examples, "examplePromptEditor");
    QCOMPARE(editors.size(), 3);
    // Removing the middle editor tests that the survivors keep their own texts rather than the
    // list shifting texts between editors.
    find<QPushButton>(*editors.at(1), "removeExampleButton")->click();
    // Flushing DeferredDelete events destroys any widget queued with deleteLater, so findChildren
    // no longer returns it when editors are counted again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    editors = shown<ExamplePromptEditor>(examples, "examplePromptEditor");
    QCOMPARE(editors.size(), 2);
    QList<QLineEdit*> titles;
    QStringList prompts;
    for (ExamplePromptEditor* editor : editors) {
        titles.append(find<QLineEdit>(*editor, "exampleTitleField"));
        prompts.append(
            find<BorderedTextEditor>(*editor, "examplePromptText")->editor()->toPlainText());
    }
    // First and Third stay in their original order both on screen and in the model after Second
    // goes.
    QCOMPARE(texts(titles), (QStringList{"First", "Third"}));
    QCOMPARE(prompts, (QStringList{"First prompt", "Third prompt"}));
    QStringList stored;
    for (const SkillExamplePrompt& example : model->extras().items<SkillExamplePrompt>(entry))
        stored.append(example.title);
    QCOMPARE(stored, (QStringList{"First", "Third"}));
    // Only the newest message is checked; it names the action and the skill.
    QCOMPARE(activityMessages(*model).value(0),
             QStringLiteral("Removed an example prompt from alpha"));

    // Removing the rest empties the list and drops the entry's key from the file.
    for (int i = 0; i < 2; ++i) {
        // Always removes the topmost remaining editor, so two passes empty the list whatever its
        // order.
        find<QPushButton>(*shown<ExamplePromptEditor>(examples, "examplePromptEditor").first(),
                          "removeExampleButton")
            ->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(find<DataLabel>(examples, "noExamples")->isVisible());
    // After the last item goes, the entry's key must be absent from the stored list, not kept as
    // an empty array.
    QVERIFY(
        !storedFeatures().value("examplePromptsBySkill").toObject().contains(entry.featureKey()));
}

// Builds an ExamplePromptEditor on its own, outside any DetailView, and checks that pointing it at
// a removed item hides it and that typing into it changes nothing stored.
void TestDetailExtras::editorOfAMissingItemDrawsNothing() {
    startModel();
    const CatalogEntry entry = selected(*model);
    model->extras().addItem<SkillExamplePrompt>(entry);
    const QUuid id = model->extras().items<SkillExamplePrompt>(entry).value(0).id;
    ExamplePromptEditor editor(model->extras(), model->clock(), *model->services().desktopServices);
    editor.show();
    editor.edit(entry, id);
    QVERIFY(editor.isVisible());

    model->extras().removeItem<SkillExamplePrompt>(id, entry);
    // Calling edit again after the removal is what hides the editor; the editor learns the item is
    // gone only when it is asked to show it.
    editor.edit(entry, id);
    QVERIFY(!editor.isVisible());
    // A write to an item that is gone stores nothing.
    const QByteArray before =
        Fixtures::readFile(env->dataDirectory() + "/Vesk/skill-features.json");
    // QTest sends key events straight to the field even though the editor is hidden, so the
    // editor's write path still runs.
    QTest::keyClicks(find<QLineEdit>(editor, "exampleTitleField"), "x");
    QCOMPARE(Fixtures::readFile(env->dataDirectory() + "/Vesk/skill-features.json"), before);
    QVERIFY(model->extras().items<SkillExamplePrompt>(entry).isEmpty());
}

void TestDetailExtras::examplesOfARepositoryEntry() {
    startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    // Replacing the repository skills and rebuilding the catalog makes a repository entry
    // selectable; selecting it by the skill's ID switches the view away from alpha.
    const GitRepositorySkill skill = CatalogFixtures::repository(
        QStringLiteral("review"), QStringLiteral("Review Helper"), QStringLiteral("hash-r"));
    ModelTestAccess::setGitRepositorySkills(model->gitHub(), {skill});
    model->catalog().rebuildCatalog();
    model->catalog().selectEntry(model->catalog().catalogEntry(skill.id));
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    QVERIFY(examples.isVisible());
    find<QPushButton>(examples, "addExampleButton")->click();
    QCOMPARE(shown<ExamplePromptEditor>(examples, "examplePromptEditor").size(), 1);
    const CatalogEntry entry = selected(*model);
    QVERIFY(
        storedFeatures().value("examplePromptsBySkill").toObject().contains(entry.featureKey()));
    // Stored extras of a repository entry sit under a featureKey starting with "repo:", separate
    // from local skills' keys.
    QVERIFY(entry.featureKey().startsWith(QStringLiteral("repo:")));
}

// With no items the completion count is hidden and reset is disabled, while adding stays possible
// and the empty-state text shows.
void TestDetailExtras::runbookStartsEmpty() {
    startModel();
    model->setExperiment(ExperimentFlag::skillRunbookChecklists, true);
    auto view = shownView(*model);
    QWidget& runbook = section(*view, DetailSlot::runbookChecklist);
    QVERIFY(!find<DataLabel>(runbook, "runbookCompletion")->isVisible());
    QVERIFY(!find<QPushButton>(runbook, "resetRunbookButton")->isEnabled());
    QVERIFY(find<QPushButton>(runbook, "addRunbookItemButton")->isEnabled());
    QVERIFY(find<DataLabel>(runbook, "noRunbookItems")->isVisible());
    QCOMPARE(labelText(runbook, "noRunbookItems"),
             QStringLiteral("No checklist items yet. Add one for the steps you want to verify "
                            "before you trust or share this skill."));
}

void TestDetailExtras::tickingAndResettingTheRunbook() {
    startModel();
    model->setExperiment(ExperimentFlag::skillRunbookChecklists, true);
    const CatalogEntry entry = selected(*model);
    // Three items are added before the view is built, so the count reads "0 of 3" from the start.
    for (int i = 0; i < 3; ++i)
        model->extras().addItem<SkillRunbookItem>(entry);
    auto view = shownView(*model);
    QWidget& runbook = section(*view, DetailSlot::runbookChecklist);
    auto* reset = find<QPushButton>(runbook, "resetRunbookButton");
    // Re-queried on every use because the checkboxes may be rebuilt after each change; the sorted
    // list keeps index 1 on the middle item.
    const auto checks = [&] { return shown<QAbstractButton>(runbook, "runbookCheckButton"); };
    const auto dates = [&] {
        QStringList result;
        for (DataLabel* label : shown<DataLabel>(runbook, "runbookItemDate"))
            result.append(label->fullText());
        return result;
    };
    const auto storedMarks = [&] {
        QList<bool> marks;
        const QJsonArray items = storedFeatures()
                                     .value("runbookItemsBySkill")
                                     .toObject()
                                     .value(entry.featureKey())
                                     .toArray();
        for (const QJsonValue& item : items)
            marks.append(item.toObject().value("isCompleted").toBool());
        return marks;
    };
    // All three items were created at this time, which the "Last edited" labels show until
    // something changes them.
    const QString created = DateText::dateAndTime(clock->now());
    QCOMPARE(labelText(runbook, "runbookCompletion"), QStringLiteral("0 of 3 complete"));
    QVERIFY(!reset->isEnabled());
    QCOMPARE(checks().size(), 3);
    // The unchecked look is read from the symbol and tint properties, which the ticked state
    // changes to a filled checkmark in green.
    QCOMPARE(checks().at(1)->property("symbol").toString(), QStringLiteral("circle"));
    QCOMPARE(checks().at(1)->property("tint").toString(), QStringLiteral("secondary"));
    const QStringList before = activityMessages(*model);

    // Moving the clock 600 seconds makes the tick time differ from creation, so the dates check
    // shows which item got a new stamp.
    clock->advance(600);
    const QString ticked = DateText::dateAndTime(clock->now());
    checks().at(1)->click();
    QCOMPARE(labelText(runbook, "runbookCompletion"), QStringLiteral("1 of 3 complete"));
    QVERIFY(reset->isEnabled());
    QCOMPARE(checks().at(1)->property("symbol").toString(),
             QStringLiteral("checkmark.circle.fill"));
    QCOMPARE(checks().at(1)->property("tint").toString(), QStringLiteral("green"));
    // Only the ticked item switches to "Completed" with the tick time; the other two still show
    // their creation time.
    QCOMPARE(dates(), (QStringList{"Last edited " + created, "Completed " + ticked,
                                   "Last edited " + created}));
    QCOMPARE(storedMarks(), (QList<bool>{false, true, false}));
    // Ticking records no activity message; only the stored marks change.
    QCOMPARE(activityMessages(*model), before);

    // Unticking writes the file again and records nothing either.
    checks().at(1)->click();
    QCOMPARE(labelText(runbook, "runbookCompletion"), QStringLiteral("0 of 3 complete"));
    QVERIFY(!reset->isEnabled());
    QCOMPARE(storedMarks(), (QList<bool>{false, false, false}));
    QCOMPARE(activityMessages(*model), before);

    // Item 0 is ticked at the current time, then the clock moves on, so the reset's stamp differs
    // from both creation and the tick.
    checks().at(0)->click();
    clock->advance(600);
    const QString resetAt = DateText::dateAndTime(clock->now());
    reset->click();
    QCOMPARE(labelText(runbook, "runbookCompletion"), QStringLiteral("0 of 3 complete"));
    QVERIFY(!reset->isEnabled());
    QCOMPARE(storedMarks(), (QList<bool>{false, false, false}));
    // Every item takes the reset's time, also those that were not ticked.
    QCOMPARE(dates(), QStringList(3, "Last edited " + resetAt));
    // Reset logs exactly one message, placed ahead of the earlier ones.
    QCOMPARE(activityMessages(*model),
             QStringList{"Reset the runbook checklist for alpha"} + before);
}

// Checks that typing into a completed item's title keeps it completed and moves its "Completed"
// date to the time of the edit.
void TestDetailExtras::editingACompletedItemMovesItsDate() {
    startModel();
    model->setExperiment(ExperimentFlag::skillRunbookChecklists, true);
    const CatalogEntry entry = selected(*model);
    model->extras().addItem<SkillRunbookItem>(entry);
    // The item is ticked through the model before the view is built, so the editor starts in the
    // completed state.
    model->extras().toggleRunbookItem(model->extras().items<SkillRunbookItem>(entry).value(0),
                                      entry);
    auto view = shownView(*model);
    QWidget& runbook = section(*view, DetailSlot::runbookChecklist);
    // An hour on the clock separates the completion time from the edit time, so the label check
    // shows which one is displayed.
    clock->advance(3600);
    auto* title = find<QLineEdit>(runbook, "runbookTitleField");
    title->setFocus();
    // setText leaves a QLineEdit's caret at the end, so the key lands after the default title "New
    // checklist item".
    QTest::keyClicks(title, "!");
    QCOMPARE(model->extras().items<SkillRunbookItem>(entry).value(0).title,
             QStringLiteral("New checklist item!"));
    QVERIFY(model->extras().items<SkillRunbookItem>(entry).value(0).isCompleted);
    QCOMPARE(labelText(runbook, "runbookItemDate"),
             QStringLiteral("Completed ") + DateText::dateAndTime(clock->now()));
}

void TestDetailExtras::addingAndRemovingItems_data() {
    // Both rows run the same add, edit and remove flow; the columns hold the object names and
    // texts that differ between example prompts and runbook items.
    QTest::addColumn<ExperimentFlag>("flag");
    QTest::addColumn<DetailSlot>("slot");
    QTest::addColumn<QString>("addButton");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("removeButton");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("removed");
    QTest::newRow("example prompts")
        << ExperimentFlag::skillExamplePrompts << DetailSlot::examplePrompts << "addExampleButton"
        << "examplePromptEditor"
        << "exampleTitleField"
        << "New Example"
        << "removeExampleButton"
        << "noExamples"
        << "Added an example prompt for alpha"
        << "Removed an example prompt from alpha";
    QTest::newRow("runbook items") << ExperimentFlag::skillRunbookChecklists
                                   << DetailSlot::runbookChecklist << "addRunbookItemButton"
                                   << "runbookItemEditor"
                                   << "runbookTitleField"
                                   << "New checklist item"
                                   << "removeRunbookItemButton"
                                   << "noRunbookItems"
                                   << "Added a runbook item for alpha"
                                   << "Removed a runbook item from alpha";
}

// Two presses add two editors with the new item's text; removing the first leaves the second
// and removing that one brings the empty text back.
void TestDetailExtras::addingAndRemovingItems() {
    QFETCH(ExperimentFlag, flag);
    QFETCH(DetailSlot, slot);
    QFETCH(QString, addButton);
    QFETCH(QString, editor);
    QFETCH(QString, field);
    QFETCH(QString, newText);
    QFETCH(QString, removeButton);
    QFETCH(QString, empty);
    QFETCH(QString, added);
    QFETCH(QString, removed);
    startModel();
    model->setExperiment(flag, true);
    auto view = shownView(*model);
    QWidget& list = section(*view, slot);
    // qPrintable points into a temporary that lives until the end of the full expression, and
    // shown turns the name into a QString at once, so the pointer is used only while valid.
    const auto editors = [&] { return shown<QWidget>(list, qPrintable(editor)); };
    // Looked up through each editor box, so the field belongs to that item and not to a neighbour.
    const auto fieldOf = [&](QWidget* box) { return box->findChild<QLineEdit*>(field); };
    auto* add = list.findChild<QPushButton*>(addButton);
    QVERIFY(add);
    add->click();
    add->click();
    QCOMPARE(editors().size(), 2);
    QVERIFY(!list.findChild<DataLabel*>(empty)->isVisible());
    QCOMPARE(fieldOf(editors().at(0))->text(), newText);
    QCOMPARE(fieldOf(editors().at(1))->text(), newText);
    QCOMPARE(activityMessages(*model).mid(0, 2), (QStringList{added, added}));

    // The second one gets a text of its own, then the first goes.
    fieldOf(editors().at(1))->setFocus();
    QTest::keyClicks(fieldOf(editors().at(1)), " two");
    // Removing the first editor must leave the one carrying " two", proving the item removed is
    // the one whose button was pressed.
    editors().at(0)->findChild<QPushButton*>(removeButton)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(editors().size(), 1);
    QCOMPARE(fieldOf(editors().at(0))->text(), newText + " two");
    // The removal message is the newest and comes first.
    QCOMPARE(activityMessages(*model).value(0), removed);

    editors().at(0)->findChild<QPushButton*>(removeButton)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editors().isEmpty());
    QVERIFY(list.findChild<DataLabel*>(empty)->isVisible());
}

void TestDetailExtras::dependencyMatchesTheCatalog_data() {
    // Each row types a slug and expects the match line; the slug is trimmed before matching but
    // compared case-sensitively, so "BETA" finds nothing.
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("match");
    const QString none = QStringLiteral("Enter the slug of a related skill you want this one to "
                                        "require, suggest, or delegate to.");
    QTest::newRow("a local skill") << "beta"
                                   << "Matches beta from skills.";
    QTest::newRow("spaces around the slug") << "  beta  "
                                            << "Matches beta from skills.";
    // Rows without a match, and the empty and all-space rows, show the same prompt text as a
    // reference with no slug.
    QTest::newRow("capital letters") << "BETA" << none;
    QTest::newRow("a repository skill") << "review-helper"
                                        << "Matches Review Helper from acme/tools.";
    // The selected skill's own slug finds the other skill of that slug, never itself.
    QTest::newRow("own slug") << "alpha"
                              << "Matches alpha from acme/tools.";
    QTest::newRow("a missing skill") << "gamma" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("only spaces") << "   " << none;
}

void TestDetailExtras::dependencyMatchesTheCatalog() {
    QFETCH(QString, slug);
    QFETCH(QString, match);
    // beta is created before startModel so the catalog built at start already lists it as a local
    // skill.
    makeSkill(env->home() + "/.codex/skills/beta", "beta", "Writes tests");
    startModel();
    // One repository skill shares the slug alpha with the selected skill, so the own-slug row must
    // resolve to that repository entry.
    ModelTestAccess::setGitRepositorySkills(
        model->gitHub(),
        {CatalogFixtures::repository(QStringLiteral("review"), QStringLiteral("Review Helper"),
                                     QStringLiteral("hash-r")),
         CatalogFixtures::repository(QStringLiteral("alpha"), QStringLiteral("alpha"),
                                     QStringLiteral("hash-a"))});
    model->catalog().rebuildCatalog();
    model->setExperiment(ExperimentFlag::skillDependencies, true);
    model->extras().addItem<SkillDependency>(selected(*model));
    auto view = shownView(*model);
    QWidget& dependencies = section(*view, DetailSlot::skillDependencies);
    // The new reference names a skill the catalog does not have.
    QCOMPARE(labelText(dependencies, "dependencyMatch"),
             QStringLiteral("Enter the slug of a related skill you want this one to require, "
                            "suggest, or delegate to."));

    // Selecting all and pressing Delete clears the new reference's slug, so the field holds
    // exactly the row's text before matching runs.
    auto* field = find<QLineEdit>(dependencies, "dependencySlugField");
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, slug);
    QCOMPARE(labelText(dependencies, "dependencyMatch"), match);
    // The slug is kept as typed, matched or not.
    QCOMPARE(model->extras().items<SkillDependency>(selected(*model)).value(0).slug, slug);
}

// Checks the kind picker's labels and default, that a keyboard change is written to the model and
// to disk without an activity message, and that a kind set through the model shows in the picker.
void TestDetailExtras::dependencyKindPicker() {
    startModel();
    model->setExperiment(ExperimentFlag::skillDependencies, true);
    model->extras().addItem<SkillDependency>(selected(*model));
    auto view = shownView(*model);
    auto* picker =
        find<QComboBox>(section(*view, DetailSlot::skillDependencies), "dependencyKindPicker");
    QStringList labels;
    for (int i = 0; i < picker->count(); ++i)
        labels.append(picker->itemText(i));
    QCOMPARE(labels, (QStringList{"Requires", "Suggests", "Delegates To"}));
    QCOMPARE(picker->currentText(), QStringLiteral("Suggests"));
    const QStringList before = activityMessages(*model);

    picker->setFocus();
    // From the default "Suggests" at index 1, Down moves to index 2, "Delegates To".
    QTest::keyClick(picker, Qt::Key_Down);
    QVERIFY(model->extras().items<SkillDependency>(selected(*model)).value(0).kind ==
            SkillDependencyKind::delegatesTo);
    QCOMPARE(storedFeatures()
                 .value("dependenciesBySkill")
                 .toObject()
                 .value(selected(*model).featureKey())
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("kind")
                 .toString(),
             QStringLiteral("delegatesTo"));
    QCOMPARE(activityMessages(*model), before);
    // A kind stored elsewhere shows in the picker.
    SkillDependency dependency = model->extras().items<SkillDependency>(selected(*model)).value(0);
    // The enumerator's trailing underscore keeps it clear of the C++20 keyword requires.
    dependency.kind = SkillDependencyKind::requires_;
    // Updating through the model, not the picker, shows the picker follows stored changes.
    model->extras().updateItem(dependency, selected(*model));
    QCOMPARE(picker->currentText(), QStringLiteral("Requires"));
}

void TestDetailExtras::placeholdersDetectedInTheBody_data() {
    // Detection trims spaces inside the braces, lists each name once in order of first appearance
    // and skips names with a hyphen; an empty detected value means the line and its import button
    // stay hidden.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("detected");
    QTest::newRow("none") << "Plain instructions.\n" << QString();
    QTest::newRow("spaces inside the braces, first seen first")
        << "Greet {{ user_name }} about {{topic}}.\n"
        << "Detected placeholders: {{user_name}}, {{topic}}";
    QTest::newRow("a repeated placeholder once")
        << "{{topic}} then {{ user_name }} then {{ topic }}\n"
        << "Detected placeholders: {{topic}}, {{user_name}}";
    QTest::newRow("a hyphen is no placeholder") << "Use {{user-name}} here.\n" << QString();
    QTest::newRow("only in the body") << "Body without any.\n" << QString();
}

void TestDetailExtras::placeholdersDetectedInTheBody() {
    QFETCH(QString, body);
    QFETCH(QString, detected);
    // The title and description carry placeholders of their own, so rows with a plain body prove
    // that only the body is scanned.
    Fixtures::writeFile(alpha + "/SKILL.md",
                        Fixtures::skillDocument("alpha {{name_in_title}}",
                                                "Formats {{described}} changelogs", body));
    startModel();
    model->setExperiment(ExperimentFlag::skillTemplateVariables, true);
    auto view = shownView(*model);
    QWidget& variables = section(*view, DetailSlot::templateVariables);
    auto* line = find<DataLabel>(variables, "detectedPlaceholders");
    QCOMPARE(line->isVisible(), !detected.isEmpty());
    if (!detected.isEmpty())
        QCOMPARE(line->fullText(), detected);
    QCOMPARE(find<QPushButton>(variables, "importDetectedButton")->isVisible(),
             !detected.isEmpty());
    QVERIFY(find<QPushButton>(variables, "addVariableButton")->isVisible());
    // Detecting placeholders adds no variable, so the empty-state text shows in every row.
    QVERIFY(find<DataLabel>(variables, "noTemplateVariables")->isVisible());
    QCOMPARE(labelText(variables, "noTemplateVariables"),
             QStringLiteral("No template variables yet."));
}

void TestDetailExtras::importingDetectedPlaceholders() {
    Fixtures::writeFile(alpha + "/SKILL.md",
                        Fixtures::skillDocument("alpha", "Formats changelogs",
                                                "Greet {{ user_name }} about {{topic}}.\n"));
    startModel();
    model->setExperiment(ExperimentFlag::skillTemplateVariables, true);
    auto view = shownView(*model);
    QWidget& variables = section(*view, DetailSlot::templateVariables);
    auto* import = find<QPushButton>(variables, "importDetectedButton");
    auto* line = find<DataLabel>(variables, "detectedPlaceholders");
    const QStringList before = activityMessages(*model);

    import->click();
    QStringList names;
    QStringList placeholders;
    for (const SkillTemplateVariable& variable :
         model->extras().items<SkillTemplateVariable>(selected(*model))) {
        names.append(variable.name);
        placeholders.append(variable.placeholder);
    }
    QCOMPARE(names, (QStringList{"User Name", "Topic"}));
    QCOMPARE(placeholders, (QStringList{"user_name", "topic"}));
    const QString added = QStringLiteral("Added a template variable for alpha");
    // One activity message per imported variable, both ahead of the earlier messages.
    QCOMPARE(activityMessages(*model), QStringList({added, added}) + before);
    // Once every detected placeholder has a variable, the detected line and the import button
    // hide.
    QVERIFY(!line->isVisible());
    QVERIFY(!import->isVisible());
    QStringList previews;
    for (DataLabel* preview : shown<DataLabel>(variables, "variablePreview"))
        previews.append(preview->fullText());
    QCOMPARE(previews, (QStringList{"Preview token: {{user_name}}", "Preview token: {{topic}}"}));

    // A placeholder with a trailing space no longer fills the name: it is listed again.
    auto* placeholder = shown<QLineEdit>(variables, "variablePlaceholderField").value(0);
    QVERIFY(placeholder);
    placeholder->setFocus();
    // end(false) moves the caret to the end without selecting, so the space is appended and turns
    // the placeholder into "user_name ".
    placeholder->end(false);
    QTest::keyClick(placeholder, Qt::Key_Space);
    QVERIFY(line->isVisible());
    // The trailing space means no variable fills user_name any more, so the name is listed as
    // detected again while topic stays covered.
    QCOMPARE(line->fullText(), QStringLiteral("Detected placeholders: {{user_name}}"));
    QVERIFY(import->isVisible());
    QCOMPARE(shown<DataLabel>(variables, "variablePreview").value(0)->fullText(),
             QStringLiteral("Preview token: {{user_name }}"));
    // Typed back, the name is filled again at once.
    QTest::keyClick(placeholder, Qt::Key_Backspace);
    QVERIFY(!line->isVisible());
    QVERIFY(!import->isVisible());
    // The placeholder field keeps focus through the hide and show of the detected line, so the
    // editor was updated in place.
    QCOMPARE(QApplication::focusWidget(), placeholder);
}

// Checks that detection reads the editor's unsaved draft body, not only the file on disk, and that
// importing from it hides the line again.
void TestDetailExtras::detectionFollowsTheDraft() {
    startModel();
    model->setExperiment(ExperimentFlag::skillTemplateVariables, true);
    auto view = shownView(*model);
    QWidget& variables = section(*view, DetailSlot::templateVariables);
    auto* line = find<DataLabel>(variables, "detectedPlaceholders");
    QVERIFY(!line->isVisible());
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body += QStringLiteral("\nAsk for {{ ticket_id }}.\n");
    // Setting the draft alone must show the new placeholder; nothing is saved.
    model->editor().setEditorDraft(draft);
    QVERIFY(line->isVisible());
    QCOMPARE(line->fullText(), QStringLiteral("Detected placeholders: {{ticket_id}}"));
    find<QPushButton>(variables, "importDetectedButton")->click();
    QCOMPARE(model->extras().items<SkillTemplateVariable>(selected(*model)).value(0).name,
             QStringLiteral("Ticket Id"));
    QVERIFY(!line->isVisible());
}

// Checks that the add button does not add a second variable while one still uses the default
// placeholder, that it adds again once that placeholder changes, and that removal keeps the other
// editor.
void TestDetailExtras::addVariableAddsOnePlaceholderOnce() {
    startModel();
    model->setExperiment(ExperimentFlag::skillTemplateVariables, true);
    auto view = shownView(*model);
    QWidget& variables = section(*view, DetailSlot::templateVariables);
    auto* add = find<QPushButton>(variables, "addVariableButton");
    const auto editors = [&] {
        return shown<TemplateVariableEditor>(variables, "templateVariableEditor");
    };
    // The second click adds nothing, since a variable with the default placeholder variable_name
    // already exists.
    add->click();
    add->click();
    QCOMPARE(editors().size(), 1);
    QCOMPARE(find<QLineEdit>(*editors().at(0), "variableNameField")->text(),
             QStringLiteral("Variable Name"));
    QCOMPARE(find<QLineEdit>(*editors().at(0), "variablePlaceholderField")->text(),
             QStringLiteral("variable_name"));
    QCOMPARE(labelText(*editors().at(0), "variablePreview"),
             QStringLiteral("Preview token: {{variable_name}}"));
    QVERIFY(!find<DataLabel>(variables, "noTemplateVariables")->isVisible());

    // Once that placeholder changes, the button adds another.
    auto* placeholder = find<QLineEdit>(*editors().at(0), "variablePlaceholderField");
    placeholder->setFocus();
    // Typing "_one" appends to the field, so the placeholder becomes variable_name_one and the
    // default is free again.
    QTest::keyClicks(placeholder, "_one");
    add->click();
    QCOMPARE(editors().size(), 2);
    // The new variable is the lower editor and takes the default placeholder once more.
    QCOMPARE(labelText(*editors().at(1), "variablePreview"),
             QStringLiteral("Preview token: {{variable_name}}"));

    // Removing the renamed first variable leaves the newer one with variable_name.
    find<QPushButton>(*editors().at(0), "removeVariableButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(editors().size(), 1);
    QCOMPARE(find<QLineEdit>(*editors().at(0), "variablePlaceholderField")->text(),
             QStringLiteral("variable_name"));
    QCOMPARE(activityMessages(*model).value(0),
             QStringLiteral("Removed a template variable from alpha"));
}

// Captures each extras section in turn with realistic content, turning the previous flag off first
// so each shot shows only one section, and checks that every text entered is on screen.
void TestDetailExtras::screenshots() {
    startModel();
    const CatalogEntry entry = selected(*model);
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    model->extras().addItem<SkillExamplePrompt>(entry);
    SkillExamplePrompt example = model->extras().items<SkillExamplePrompt>(entry).value(0);
    example.title = QStringLiteral("Release notes from merged PRs");
    example.prompt = QStringLiteral("Use $alpha to turn the merged pull requests since v2.3 into "
                                    "release notes.");
    example.expectedOutcome = QStringLiteral("A Markdown changelog grouped into Features, Fixes "
                                             "and Chores, one line per pull request.");
    model->extras().updateItem(example, entry);
    // A second, blank example puts an empty editor next to the filled one in the shot.
    model->extras().addItem<SkillExamplePrompt>(entry);

    auto view = shownView(*model, 1000, 1500);
    // For each palette, applies it, settles layouts, saves the detail column and checks it paints
    // with that palette's colours; it restores the light palette afterwards, so later shots and
    // checks begin in light.
    const auto shot = [&](const QString& name) {
        settleLayouts();
        for (const QString& palette : {QStringLiteral("light"), QStringLiteral("dark")}) {
            WidgetTest::usePalette(palette == u"dark" ? WidgetTest::darkPalette()
                                                      : WidgetTest::lightPalette());
            settleLayouts();
            QWidget* column = view->findChild<QWidget*>(QStringLiteral("detailColumn"));
            QVERIFY(!WidgetTest::saveShot(column, name + u'-' + palette).isEmpty());
            QVERIFY2(WidgetTest::paintsOnPalette(column, palette == u"dark"
                                                             ? WidgetTest::darkPalette()
                                                             : WidgetTest::lightPalette()),
                     qPrintable(name + u'-' + palette));
        }
        WidgetTest::usePalette(WidgetTest::lightPalette());
    };
    QWidget* detailColumn = view->findChild<QWidget*>(QStringLiteral("detailColumn"));
    shot(QStringLiteral("detail-extras-examples"));
    // unshownTexts returns those of the given texts not displayed in the column, so an empty list
    // means all three example texts are on screen.
    QCOMPARE(WidgetTest::unshownTexts(detailColumn,
                                      {example.title, example.prompt, example.expectedOutcome}),
             QStringList());

    model->setExperiment(ExperimentFlag::skillExamplePrompts, false);
    model->setExperiment(ExperimentFlag::skillRunbookChecklists, true);
    for (const QString& title : {QStringLiteral("Run the skill on last week's merged PRs"),
                                 QStringLiteral("Check every PR appears exactly once"),
                                 QStringLiteral("Read the notes aloud for tone")}) {
        model->extras().addItem<SkillRunbookItem>(entry);
        SkillRunbookItem item = model->extras().items<SkillRunbookItem>(entry).last();
        item.title = title;
        model->extras().updateItem(item, entry);
    }
    // Half an hour passes before the first item is ticked, so its completion date differs from the
    // others' creation dates.
    clock->advance(1800);
    model->extras().toggleRunbookItem(model->extras().items<SkillRunbookItem>(entry).value(0),
                                      entry);
    shot(QStringLiteral("detail-extras-runbook"));
    QCOMPARE(WidgetTest::unshownTexts(detailColumn, {"Run the skill on last week's merged PRs",
                                                     "Check every PR appears exactly once",
                                                     "Read the notes aloud for tone"}),
             QStringList());
    // With the examples flag off, the example title is reported as not shown, which confirms the
    // check can fail.
    QCOMPARE(WidgetTest::unshownTexts(detailColumn, {example.title}), QStringList({example.title}));

    model->setExperiment(ExperimentFlag::skillRunbookChecklists, false);
    model->setExperiment(ExperimentFlag::skillDependencies, true);
    ModelTestAccess::setGitRepositorySkills(
        model->gitHub(),
        {CatalogFixtures::repository(QStringLiteral("review"), QStringLiteral("Review Helper"),
                                     QStringLiteral("hash-r"))});
    // After the rebuild the selected entry is read again into current, which keys the dependency
    // items.
    model->catalog().rebuildCatalog();
    const CatalogEntry current = selected(*model);
    model->extras().addItem<SkillDependency>(current);
    SkillDependency found = model->extras().items<SkillDependency>(current).last();
    found.slug = QStringLiteral("review-helper");
    found.kind = SkillDependencyKind::requires_;
    found.notes = QStringLiteral("Review the generated notes before they are published.\nIt "
                                 "knows the house style for release notes.");
    model->extras().updateItem(found, current);
    // A second, empty dependency appears in the shot alongside the matched one.
    model->extras().addItem<SkillDependency>(current);
    shot(QStringLiteral("detail-extras-dependencies"));
    QCOMPARE(WidgetTest::unshownTexts(detailColumn, {found.slug, found.notes}), QStringList());

    model->setExperiment(ExperimentFlag::skillDependencies, false);
    model->setExperiment(ExperimentFlag::skillTemplateVariables, true);
    // The draft body names three placeholders, and only release gets a variable, so the shot shows
    // one variable with the other two still listed as detected.
    SkillEditorDraft draft = model->editor().editorDraft();
    draft.body = QStringLiteral("Write notes for {{ release }} in a {{tone}} voice for "
                                "{{audience}}.\n");
    model->editor().setEditorDraft(draft);
    model->extras().addTemplateVariable(current, QStringLiteral("release"));
    SkillTemplateVariable release = model->extras().items<SkillTemplateVariable>(current).value(0);
    release.defaultValue = QStringLiteral("v2.4.0");
    release.notes = QStringLiteral("The tag the notes are for.");
    model->extras().updateItem(release, current);
    shot(QStringLiteral("detail-extras-templates"));
    QCOMPARE(
        WidgetTest::unshownTexts(detailColumn, {"release", release.defaultValue, release.notes}),
        QStringList());
}

// QTEST_MAIN provides main, which creates the application object and runs the test slots; the moc
// include that follows is needed because this .cpp file declares a Q_OBJECT class.
QTEST_MAIN(TestDetailExtras)
#include "tst_detailextras.moc"
