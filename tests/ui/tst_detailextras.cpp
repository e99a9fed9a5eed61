#include "WidgetTestSupport.h"

#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/RecordingDesktopServices.h"
#include "ui/detail/DetailSlots.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/ExamplePromptsSection.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using Fixtures::makeSkill;

namespace {

template <typename T> T* find(const QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child named %s", name);
    return child;
}

// The visible children of one kind and name, top to bottom.
template <typename T> QList<T*> shown(const QWidget& parent, const char* name) {
    QList<T*> visible;
    for (T* child : parent.findChildren<T*>(QString::fromLatin1(name))) {
        if (child->isVisible())
            visible.append(child);
    }
    std::sort(visible.begin(), visible.end(), [](T* a, T* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return visible;
}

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

void settleLayouts() {
    for (int level = 0; level < 12; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

class TestDetailExtras : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void init();
    void cleanup();

    void sectionFollowsItsFlag_data();
    void sectionFollowsItsFlag();

    void examplesStartEmpty();
    void addedExamplesAppendNewOnes();
    void typingInAnExampleWritesThroughAndKeepsTheCaret_data();
    void typingInAnExampleWritesThroughAndKeepsTheCaret();
    void copyPrompt_data();
    void copyPrompt();
    void removingAnExampleKeepsTheOthers();
    void editorOfAMissingItemDrawsNothing();
    void examplesOfARepositoryEntry();

    void screenshots();

private:
    std::unique_ptr<AppModel> startModel();
    std::unique_ptr<DetailView> shownView(AppModel& model, int width = 1100, int height = 1400);
    QWidget& section(const DetailView& view, DetailSlot slot) const;
    CatalogEntry selected(const AppModel& model) const;
    QJsonObject storedFeatures() const;
    void refresh(AppModel& model);

    std::unique_ptr<TestEnvironment> env;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<RecordingDesktopServices> desktop;
    QString alpha;
};

void TestDetailExtras::init() {
    env = std::make_unique<TestEnvironment>();
    clock = std::make_shared<FixedClock>(Fixtures::utc("2026-12-01T10:00:00Z"));
    desktop = std::make_shared<RecordingDesktopServices>();
    alpha = makeSkill(env->home() + "/.codex/skills/alpha", "alpha", "Formats changelogs");
}

void TestDetailExtras::cleanup() {
    desktop.reset();
    env.reset();
}

std::unique_ptr<AppModel> TestDetailExtras::startModel() {
    auto model = makeTestModel(*env, clock, std::chrono::seconds(300), false, {}, desktop);
    WidgetTest::start(*model);
    const std::optional<CatalogEntry> entry = localEntry(*model, alpha);
    if (!entry)
        qFatal("the test skill is not in the catalog");
    model->selectEntry(entry);
    return model;
}

std::unique_ptr<DetailView> TestDetailExtras::shownView(AppModel& model, int width, int height) {
    auto view = std::make_unique<DetailView>(model);
    view->resize(width, height);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        qFatal("the detail view was never shown");
    view->activateWindow();
    if (!QTest::qWaitForWindowActive(view.get()))
        qFatal("the detail view never became active");
    return view;
}

QWidget& TestDetailExtras::section(const DetailView& view, DetailSlot slot) const {
    auto* widget = view.findChild<QWidget*>(slotObjectName(slot));
    if (!widget)
        qFatal("no section %s", qPrintable(slotObjectName(slot)));
    return *widget;
}

CatalogEntry TestDetailExtras::selected(const AppModel& model) const {
    return *model.catalogEntry(model.selectedEntryID());
}

QJsonObject TestDetailExtras::storedFeatures() const {
    return QJsonDocument::fromJson(
               Fixtures::readFile(env->dataDirectory() + "/Vesk/skill-features.json"))
        .object();
}

// A whole refresh, as the app runs one in the background: it republishes everything.
void TestDetailExtras::refresh(AppModel& model) {
    QCoro::waitFor(model.refresh(std::nullopt, true, false));
}

void TestDetailExtras::sectionFollowsItsFlag_data() {
    QTest::addColumn<ExperimentFlag>("flag");
    QTest::addColumn<DetailSlot>("slot");
    QTest::addColumn<QString>("title");
    QTest::newRow("example prompts")
        << ExperimentFlag::skillExamplePrompts << DetailSlot::examplePrompts << "Example Prompts";
}

void TestDetailExtras::sectionFollowsItsFlag() {
    QFETCH(ExperimentFlag, flag);
    QFETCH(DetailSlot, slot);
    QFETCH(QString, title);
    auto model = startModel();
    auto view = shownView(*model);
    QWidget& shownSection = section(*view, slot);
    QVERIFY(!shownSection.isVisible());

    model->setExperiment(flag, true);
    QVERIFY(shownSection.isVisible());
    QStringList labels;
    for (const QLabel* label : shownSection.findChildren<QLabel*>())
        labels.append(label->text());
    QVERIFY2(labels.contains(title), qPrintable(labels.join(u'|')));

    // Every other extras section stays away.
    for (DetailSlot other : {DetailSlot::examplePrompts, DetailSlot::runbookChecklist,
                             DetailSlot::skillDependencies, DetailSlot::templateVariables}) {
        const auto* widget = view->findChild<QWidget*>(slotObjectName(other));
        if (other != slot && widget)
            QVERIFY(!widget->isVisible());
    }

    model->setExperiment(flag, false);
    QVERIFY(!shownSection.isVisible());
}

void TestDetailExtras::examplesStartEmpty() {
    auto model = startModel();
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
    auto model = startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    auto* add = find<QPushButton>(examples, "addExampleButton");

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
    QCOMPARE(labelText(*editors.first(), "exampleUpdatedAt"),
             QStringLiteral("Updated ") + DateText::dateAndTime(clock->now()));

    add->click();
    editors = shown<ExamplePromptEditor>(examples, "examplePromptEditor");
    QCOMPARE(editors.size(), 2);
    const QList<SkillExamplePrompt> stored = model->examplePrompts(selected(*model));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).title, QStringLiteral("New Example"));
    QCOMPARE(stored.at(1).title, QStringLiteral("New Example"));
    QVERIFY(stored.at(0).id != stored.at(1).id);
    QCOMPARE(editors.at(0)->itemID(), stored.at(0).id);
    QCOMPARE(editors.at(1)->itemID(), stored.at(1).id);
    const QString message = QStringLiteral("Added an example prompt for alpha");
    QCOMPARE(activityMessages(*model).mid(0, 2), (QStringList{message, message}));
}

void TestDetailExtras::typingInAnExampleWritesThroughAndKeepsTheCaret_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("storedKey");
    QTest::newRow("title") << "exampleTitleField"
                           << "title";
    QTest::newRow("prompt") << "examplePromptText"
                            << "prompt";
    QTest::newRow("expected outcome") << "exampleOutcomeText"
                                      << "expectedOutcome";
}

void TestDetailExtras::typingInAnExampleWritesThroughAndKeepsTheCaret() {
    QFETCH(QString, field);
    QFETCH(QString, storedKey);
    auto model = startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    model->addExamplePrompt(selected(*model));
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    auto* editor = shown<ExamplePromptEditor>(examples, "examplePromptEditor").value(0);
    QVERIFY(editor);
    const QStringList before = activityMessages(*model);

    // The text goes in with a caret that the user moved back into it.
    clock->advance(90);
    QWidget* input = editor->findChild<QWidget*>(field);
    QVERIFY(input);
    QString typed;
    const auto caret = [&]() -> int {
        if (auto* line = qobject_cast<QLineEdit*>(input))
            return line->cursorPosition();
        return static_cast<BorderedTextEditor*>(input)->editor()->textCursor().position();
    };
    const auto setCaret = [&](int position) {
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            line->setCursorPosition(position);
            return;
        }
        QPlainTextEdit* text = static_cast<BorderedTextEditor*>(input)->editor();
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(position);
        text->setTextCursor(cursor);
    };
    QWidget* target =
        qobject_cast<QLineEdit*>(input) ? input : static_cast<BorderedTextEditor*>(input)->editor();
    target->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(input))
        line->selectAll();
    QTest::keyClicks(target, "Review plan");
    setCaret(7);
    QTest::keyClicks(target, "the ");
    typed = QStringLiteral("Review the plan");

    const SkillExamplePrompt stored = model->examplePrompts(selected(*model)).value(0);
    const QJsonObject json = storedFeatures()
                                 .value("examplePromptsBySkill")
                                 .toObject()
                                 .value(selected(*model).featureKey())
                                 .toArray()
                                 .at(0)
                                 .toObject();
    QCOMPARE(json.value(storedKey).toString(), typed);
    QCOMPARE(stored.updatedAt, clock->now());
    QCOMPARE(labelText(*editor, "exampleUpdatedAt"),
             QStringLiteral("Updated ") + DateText::dateAndTime(clock->now()));
    // Edits record nothing.
    QCOMPARE(activityMessages(*model), before);

    // A refresh republishes everything; the field keeps its text, focus and caret.
    refresh(*model);
    QCOMPARE(QApplication::focusWidget(), target);
    QCOMPARE(caret(), 11);
    QTest::keyClicks(target, "x");
    const SkillExamplePrompt after = model->examplePrompts(selected(*model)).value(0);
    const QString expected = QStringLiteral("Review the xplan");
    QCOMPARE(storedKey == "title"    ? after.title
             : storedKey == "prompt" ? after.prompt
                                     : after.expectedOutcome,
             expected);
}

void TestDetailExtras::copyPrompt_data() {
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
    auto model = startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    model->addExamplePrompt(selected(*model));
    SkillExamplePrompt example = model->examplePrompts(selected(*model)).value(0);
    example.prompt = prompt;
    model->updateExamplePrompt(example, selected(*model));
    auto view = shownView(*model);
    auto* copy = find<QPushButton>(section(*view, DetailSlot::examplePrompts), "copyPromptButton");
    QCOMPARE(copy->isEnabled(), enabled);
    copy->click();
    QCOMPARE(desktop->copiedTexts, enabled ? QStringList{prompt} : QStringList());
}

void TestDetailExtras::removingAnExampleKeepsTheOthers() {
    auto model = startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    const CatalogEntry entry = selected(*model);
    for (const QString& title :
         {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}) {
        model->addExamplePrompt(entry);
        SkillExamplePrompt example = model->examplePrompts(entry).last();
        example.title = title;
        example.prompt = title + QStringLiteral(" prompt");
        model->updateExamplePrompt(example, entry);
    }
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    QList<ExamplePromptEditor*> editors =
        shown<ExamplePromptEditor>(examples, "examplePromptEditor");
    QCOMPARE(editors.size(), 3);
    find<QPushButton>(*editors.at(1), "removeExampleButton")->click();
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
    QCOMPARE(texts(titles), (QStringList{"First", "Third"}));
    QCOMPARE(prompts, (QStringList{"First prompt", "Third prompt"}));
    QStringList stored;
    for (const SkillExamplePrompt& example : model->examplePrompts(entry))
        stored.append(example.title);
    QCOMPARE(stored, (QStringList{"First", "Third"}));
    QCOMPARE(activityMessages(*model).value(0),
             QStringLiteral("Removed an example prompt from alpha"));

    // Removing the rest empties the list and drops the entry's key from the file.
    for (int i = 0; i < 2; ++i) {
        find<QPushButton>(*shown<ExamplePromptEditor>(examples, "examplePromptEditor").first(),
                          "removeExampleButton")
            ->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(find<DataLabel>(examples, "noExamples")->isVisible());
    QVERIFY(
        !storedFeatures().value("examplePromptsBySkill").toObject().contains(entry.featureKey()));
}

void TestDetailExtras::editorOfAMissingItemDrawsNothing() {
    auto model = startModel();
    const CatalogEntry entry = selected(*model);
    model->addExamplePrompt(entry);
    const QUuid id = model->examplePrompts(entry).value(0).id;
    ExamplePromptEditor editor(*model);
    editor.show();
    editor.edit(entry, id);
    QVERIFY(editor.isVisible());

    model->removeExamplePrompt(id, entry);
    editor.edit(entry, id);
    QVERIFY(!editor.isVisible());
    // A write to an item that is gone stores nothing.
    const QByteArray before =
        Fixtures::readFile(env->dataDirectory() + "/Vesk/skill-features.json");
    QTest::keyClicks(find<QLineEdit>(editor, "exampleTitleField"), "x");
    QCOMPARE(Fixtures::readFile(env->dataDirectory() + "/Vesk/skill-features.json"), before);
    QVERIFY(model->examplePrompts(entry).isEmpty());
}

void TestDetailExtras::examplesOfARepositoryEntry() {
    auto model = startModel();
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    const GitRepositorySkill skill = CatalogFixtures::repository(
        QStringLiteral("review"), QStringLiteral("Review Helper"), QStringLiteral("hash-r"));
    model->setGitRepositorySkills({skill});
    model->rebuildCatalog();
    model->selectEntry(model->catalogEntry(skill.id));
    auto view = shownView(*model);
    QWidget& examples = section(*view, DetailSlot::examplePrompts);
    QVERIFY(examples.isVisible());
    find<QPushButton>(examples, "addExampleButton")->click();
    QCOMPARE(shown<ExamplePromptEditor>(examples, "examplePromptEditor").size(), 1);
    const CatalogEntry entry = selected(*model);
    QVERIFY(
        storedFeatures().value("examplePromptsBySkill").toObject().contains(entry.featureKey()));
    QVERIFY(entry.featureKey().startsWith(QStringLiteral("repo:")));
}

void TestDetailExtras::screenshots() {
    auto model = startModel();
    const CatalogEntry entry = selected(*model);
    model->setExperiment(ExperimentFlag::skillExamplePrompts, true);
    model->addExamplePrompt(entry);
    SkillExamplePrompt example = model->examplePrompts(entry).value(0);
    example.title = QStringLiteral("Release notes from merged PRs");
    example.prompt = QStringLiteral("Use $alpha to turn the merged pull requests since v2.3 into "
                                    "release notes.");
    example.expectedOutcome = QStringLiteral("A Markdown changelog grouped into Features, Fixes "
                                             "and Chores, one line per pull request.");
    model->updateExamplePrompt(example, entry);
    model->addExamplePrompt(entry);

    auto view = shownView(*model, 1000, 1500);
    const auto shot = [&](const QString& name) {
        settleLayouts();
        for (const QString& palette : {QStringLiteral("light"), QStringLiteral("dark")}) {
            WidgetTest::usePalette(palette == u"dark" ? WidgetTest::darkPalette()
                                                      : WidgetTest::lightPalette());
            settleLayouts();
            QWidget* column = view->findChild<QWidget*>(QStringLiteral("detailColumn"));
            QVERIFY(!WidgetTest::saveShot(column, name + u'-' + palette).isEmpty());
        }
        WidgetTest::usePalette(WidgetTest::lightPalette());
    };
    shot(QStringLiteral("detail-extras-examples"));
}

QTEST_MAIN(TestDetailExtras)
#include "tst_detailextras.moc"
