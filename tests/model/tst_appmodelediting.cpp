/*
 * Exercises the per-skill feature store reached through AppModel::extras() against a features JSON
 * file in the data folder. It covers runbook items, example prompts, dependencies, template
 * variables, private notes, snapshots, collections and review marks. A real change updates the
 * in-memory state, writes the file and adds a line at the front of the activity log, so expected
 * line lists read newest first. Calls that alter nothing must do none of these. The catalog is
 * seeded with two local entries directly through ModelTestAccess, and the fixture's clock drives
 * every timestamp so they compare exactly.
 */
#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"

#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "support/CatalogFixtures.h"
#include "support/Fixtures.h"
#include "support/ModelFixture.h"
#include "support/ModelTestAccess.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using CatalogFixtures::local;
using Fixtures::readFile;
using Fixtures::writeFile;

// Each slot gets a fresh model from init; no scan runs, so the catalog holds only the two entries
// set by hand.
class TestAppModelEditing : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unchangedStateWritesAndRecordsNothing();
    void failedWriteKeepsTheChangeAndRecordsTheLine();
    void removingTheLastItemDropsTheKey();
    void privateNoteLines();
    void examplePromptLines();
    void runbookLines();
    void dependencyLines();
    void snapshotLines();
    void restoreKeepsADifferingDraft();
    void restoreOfTheDraftsOwnContentAddsNoSnapshot();
    void templateVariableLines();
    void collectionLines();
    void collectionLookups();
    void reviewMarkLines();
    void judgmentsReadTheUnsavedDraft();

private:
    // Path of the feature store; tests read it back to check what reached disk.
    QString featuresFile() const { return env->dataDirectory() + "/Vesk/skill-features.json"; }
    // Decodes the whole file on each call, so it reflects the latest successful write.
    QJsonValue storedFeatures() const { return decodeJsonObject(readFile(featuresFile())); }
    QStringList lines() const;
    // Selects alpha with its saved content in the editor.
    void selectAlpha();

    // Entries set directly into the catalog; their featureKey() values key every per-skill map in
    // the stored JSON.
    CatalogEntry alpha;
    CatalogEntry beta;
};

void TestAppModelEditing::init() {
    setUpFixture();
    model = makeModel();
    alpha.localSkill = local(env->home() + "/.codex/skills/alpha", "alpha", "h1");
    // alpha gets a saved body so snapshots, detection and judgments have content to read.
    alpha.localSkill->body = "Review the diff and report each finding.";
    // The entry id is the container path, the value selectAlpha selects by.
    alpha.id = alpha.localSkill->containerPath;
    beta.localSkill = local(env->home() + "/.codex/skills/beta", "beta", "h2");
    beta.id = beta.localSkill->containerPath;
    ModelTestAccess::setCatalogEntries(model->catalog(), {alpha, beta});
}

void TestAppModelEditing::cleanup() {
    tearDownFixture();
}

// Activity messages, newest first, as every expected list below shows.
QStringList TestAppModelEditing::lines() const {
    return activityMessages(*model);
}

// Setting the draft to the entry's saved name, summary and body leaves no unsaved difference,
// which the snapshot and restore tests rely on.
void TestAppModelEditing::selectAlpha() {
    model->catalog().setSelectedEntryID(alpha.id);
    model->editor().setEditorDraft(
        SkillEditorDraft{alpha.localSkill->name, alpha.localSkill->summary, alpha.body()});
}

// Makes calls whose outcome equals the current state: unknown ids, a blank note, duplicate names
// that differ only by case and spacing, memberships already present or absent, and a missing
// entry. It then proves nothing was published, logged, written or reported as an error.
void TestAppModelEditing::unchangedStateWritesAndRecordsNothing() {
    model->extras().addItem<SkillRunbookItem>(alpha);
    model->extras().addItem<SkillTemplateVariable>(alpha);
    model->extras().createCollection("Review", alpha);
    const SkillRunbookItem item = model->extras().items<SkillRunbookItem>(alpha).first();
    const QUuid collection = model->extras().skillFeatureState().collections.first().id;
    // The file time is pushed back to a fixed point so any write would show as a changed
    // modification time.
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QFile file(featuresFile());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    const QStringList before = lines();
    QSignalSpy published(&model->extras(), &SkillExtras::skillFeatureStateChanged);
    // Advancing the clock means any timestamp that did get stamped would differ from the stored
    // one.
    clock->advance(60);

    SkillRunbookItem unknown = item;
    unknown.id = QUuid::createUuid();
    model->extras().updateSkillFeatureState(QStringLiteral("Nothing"), [](SkillFeatureState&) {});
    model->extras().updateItem(unknown, alpha);
    model->extras().toggleRunbookItem(unknown, alpha);
    model->extras().removeItem<SkillRunbookItem>(unknown.id, alpha);
    model->extras().resetRunbook(alpha);
    // A whitespace-only note while no note exists changes nothing.
    model->extras().updatePrivateNote(" \n", alpha);
    // Trims to the placeholder already added above, so no variable is added.
    model->extras().addTemplateVariable(alpha, QStringLiteral(" variable_name "));
    // Matches the existing Review collection ignoring case and spacing, so no collection is
    // created and beta is not added.
    model->extras().createCollection(" review ", beta);
    // alpha is already a member through createCollection; beta never was.
    model->extras().setCollectionMembership(collection, true, alpha);
    model->extras().setCollectionMembership(collection, false, beta);
    model->extras().setCollectionMembership(QUuid::createUuid(), true, alpha);
    model->extras().restoreSnapshot(QUuid::createUuid(), alpha);
    model->extras().clearSkillFeatures("local:/not/stored");
    // Without an entry nothing happens at all.
    model->extras().addItem<SkillExamplePrompt>(std::nullopt);
    model->extras().saveSnapshot(std::nullopt);
    model->extras().updatePrivateNote("note", std::nullopt);
    model->extras().addDetectedTemplateVariables(std::nullopt);

    QCOMPARE(published.count(), 0);
    QCOMPARE(lines(), before);
    QCOMPARE(QFileInfo(featuresFile()).lastModified(), old);
    QVERIFY(!model->errorMessage());
}

// The application folder is replaced by a plain file so the next write fails; the change still
// lands in memory and in the activity log, and the error names the folder.
void TestAppModelEditing::failedWriteKeepsTheChangeAndRecordsTheLine() {
    model->extras().addItem<SkillRunbookItem>(alpha);
    const QString folder = env->dataDirectory() + "/Vesk";
    removeItemIfPresent(folder);
    writeFile(folder, "a file where the application folder belongs");

    model->extras().addItem<SkillExamplePrompt>(alpha);

    QCOMPARE(model->errorMessage().value_or(QString()), folder + ": Not a directory");
    QCOMPARE(model->extras().items<SkillExamplePrompt>(alpha).size(), 1);
    QCOMPARE(model->extras().items<SkillExamplePrompt>(alpha).first().title,
             QString("New Example"));
    QCOMPARE(lines().first(), QString("Added an example prompt for alpha"));

    // The change that was not written reaches the file with the next successful write.
    removeItemIfPresent(folder);
    // This successful write stores the whole state, including the prompt that failed to write
    // earlier.
    model->extras().addItem<SkillDependency>(alpha);
    const QJsonValue stored = storedFeatures();
    const QString key = alpha.featureKey();
    QCOMPARE(stored["examplePromptsBySkill"][key].toArray().size(), 1);
    QCOMPARE(stored["runbookItemsBySkill"][key].toArray().size(), 1);
    QCOMPARE(stored["dependenciesBySkill"][key].toArray().size(), 1);
}

// Removing an entry's last runbook item removes its key from the in-memory map and from the stored
// JSON, while beta's key remains.
void TestAppModelEditing::removingTheLastItemDropsTheKey() {
    model->extras().addItem<SkillRunbookItem>(alpha);
    model->extras().addItem<SkillRunbookItem>(alpha);
    model->extras().addItem<SkillRunbookItem>(beta);
    const QList<SkillRunbookItem> items = model->extras().items<SkillRunbookItem>(alpha);

    model->extras().removeItem<SkillRunbookItem>(items[0].id, alpha);
    QCOMPARE(model->extras().items<SkillRunbookItem>(alpha), QList<SkillRunbookItem>({items[1]}));
    model->extras().removeItem<SkillRunbookItem>(items[1].id, alpha);

    QVERIFY(!model->extras().skillFeatureState().runbookItemsBySkill.contains(alpha.featureKey()));
    const QJsonObject stored = storedFeatures()["runbookItemsBySkill"].toObject();
    QCOMPARE(stored.keys(), QStringList({beta.featureKey()}));
    QCOMPARE(lines().mid(0, 2), QStringList({"Removed a runbook item from alpha",
                                             "Removed a runbook item from alpha"}));
}

// The note body is kept untrimmed; saving the same text again still moves updatedAt and logs a
// line, and a whitespace-only body removes the note.
void TestAppModelEditing::privateNoteLines() {
    model->extras().updatePrivateNote("  Ask before running  ", alpha);
    QCOMPARE(model->extras().privateNote(alpha)->body, QString("  Ask before running  "));
    QCOMPARE(model->extras().privateNote(alpha)->updatedAt, clock->now());
    clock->advance(5);
    model->extras().updatePrivateNote("  Ask before running  ", alpha);
    QCOMPARE(model->extras().privateNote(alpha)->updatedAt, clock->now());
    model->extras().updatePrivateNote("\t\n", alpha);
    QVERIFY(!model->extras().privateNote(alpha));
    QCOMPARE(lines(), QStringList({"Cleared the private note for alpha",
                                   "Updated the private note for alpha",
                                   "Updated the private note for alpha"}));
}

// updateItem replaces the stored item with the passed one, including its updatedAt, and writes it
// out; the update itself adds no activity line.
void TestAppModelEditing::examplePromptLines() {
    model->extras().addItem<SkillExamplePrompt>(alpha);
    SkillExamplePrompt edited = model->extras().items<SkillExamplePrompt>(alpha).first();
    edited.prompt = "Review this diff";
    edited.updatedAt = clock->now().addDays(-3); // stored exactly as passed
    model->extras().updateItem(edited, alpha);
    QCOMPARE(model->extras().items<SkillExamplePrompt>(alpha), QList<SkillExamplePrompt>({edited}));
    QCOMPARE(storedFeatures()["examplePromptsBySkill"][alpha.featureKey()][0]["prompt"].toString(),
             QString("Review this diff"));
    model->extras().removeItem<SkillExamplePrompt>(edited.id, alpha);
    QVERIFY(model->extras().items<SkillExamplePrompt>(alpha).isEmpty());
    QCOMPARE(lines(), QStringList({"Removed an example prompt from alpha",
                                   "Added an example prompt for alpha"}));
}

// Toggling finds the item by id, inverts the stored flag and stamps updatedAt, and logs nothing;
// reset clears every item and stamps each with the current time.
void TestAppModelEditing::runbookLines() {
    for (int index = 0; index < 3; ++index)
        model->extras().addItem<SkillRunbookItem>(alpha);
    const SkillRunbookItem passed = model->extras().items<SkillRunbookItem>(alpha).at(1);
    clock->advance(10);
    model->extras().toggleRunbookItem(passed, alpha);
    QVERIFY(model->extras().items<SkillRunbookItem>(alpha).at(1).isCompleted);
    QCOMPARE(model->extras().items<SkillRunbookItem>(alpha).at(1).updatedAt, clock->now());
    // The same stale copy again: the stored flag is inverted, not the passed one.
    model->extras().toggleRunbookItem(passed, alpha);
    QVERIFY(!model->extras().items<SkillRunbookItem>(alpha).at(1).isCompleted);
    // A third toggle leaves the item completed again, so reset has a flag to clear.
    model->extras().toggleRunbookItem(passed, alpha);

    clock->advance(10);
    model->extras().resetRunbook(alpha);
    for (const SkillRunbookItem& item : model->extras().items<SkillRunbookItem>(alpha)) {
        QVERIFY(!item.isCompleted);
        QCOMPARE(item.updatedAt, clock->now());
    }
    QCOMPARE(lines(),
             QStringList({"Reset the runbook checklist for alpha", "Added a runbook item for alpha",
                          "Added a runbook item for alpha", "Added a runbook item for alpha"}));
}

// A new dependency starts as a suggestion for a placeholder slug; requires_ is stored as the
// string requires.
void TestAppModelEditing::dependencyLines() {
    model->extras().addItem<SkillDependency>(beta);
    SkillDependency dependency = model->extras().items<SkillDependency>(beta).first();
    QCOMPARE(dependency.slug, QString("related-skill"));
    QVERIFY(dependency.kind == SkillDependencyKind::suggests);
    dependency.slug = "alpha";
    dependency.kind = SkillDependencyKind::requires_;
    model->extras().updateItem(dependency, beta);
    QCOMPARE(storedFeatures()["dependenciesBySkill"][beta.featureKey()][0]["kind"].toString(),
             QString("requires"));
    model->extras().removeItem<SkillDependency>(dependency.id, beta);
    QCOMPARE(lines(), QStringList({"Removed a dependency reference from beta",
                                   "Added a dependency reference for beta"}));
}

// A second save whose content matches the existing snapshot keeps only the first one, yet still
// moves lastSnapshotAt and logs a line. A snapshot of an entry that is not selected takes its
// values from the catalog.
void TestAppModelEditing::snapshotLines() {
    selectAlpha();
    model->extras().saveSnapshot(alpha);
    const QDateTime first = clock->now();
    clock->advance(30);
    model->extras().saveSnapshot(alpha);

    const QList<SkillSnapshot> snapshots = model->extras().snapshots(alpha);
    QCOMPARE(snapshots.size(), 1);
    QCOMPARE(snapshots.first().createdAt, first);
    QCOMPARE(snapshots.first().body, alpha.body());
    QCOMPARE(model->extras().reviewMetadata(alpha).lastSnapshotAt, clock->now());
    QCOMPARE(storedFeatures()["reviewMetadataBySkill"][alpha.featureKey()]["lastSnapshotAt"],
             QJsonValue("2026-12-01T10:00:30Z"));

    // Another entry's snapshot takes the catalog's values, not the draft of the selected one.
    model->extras().saveSnapshot(beta);
    QCOMPARE(model->extras().snapshots(beta).first().name, QString("beta"));

    clock->advance(30);
    model->extras().removeSnapshot(snapshots.first().id, alpha);
    QVERIFY(model->extras().snapshots(alpha).isEmpty());
    // Removing the snapshot leaves lastSnapshotAt at the second save, which is 30 seconds before
    // now.
    QCOMPARE(model->extras().reviewMetadata(alpha).lastSnapshotAt, clock->now().addSecs(-30));
    QCOMPARE(lines(), QStringList({"Removed a snapshot from alpha", "Saved a snapshot for beta",
                                   "Saved a snapshot for alpha", "Saved a snapshot for alpha"}));
}

// When the draft differs, restoring first saves the draft as a new snapshot placed first, then
// loads the chosen snapshot into the editor and stamps lastSnapshotAt.
void TestAppModelEditing::restoreKeepsADifferingDraft() {
    selectAlpha();
    model->extras().saveSnapshot(alpha);
    const SkillSnapshot saved = model->extras().snapshots(alpha).first();
    const SkillEditorDraft edited{"alpha", "About alpha", "Rewritten but not saved."};
    model->editor().setEditorDraft(edited);
    clock->advance(60);

    model->extras().restoreSnapshot(saved.id, alpha);

    QCOMPARE(model->editor().editorDraft(),
             (SkillEditorDraft{saved.name, saved.description, saved.body}));
    const QList<SkillSnapshot> snapshots = model->extras().snapshots(alpha);
    QCOMPARE(snapshots.size(), 2);
    QCOMPARE(snapshots[0].body, edited.body);
    QCOMPARE(snapshots[0].createdAt, clock->now());
    QCOMPARE(snapshots[1], saved);
    QCOMPARE(model->extras().reviewMetadata(alpha).lastSnapshotAt, clock->now());
    QCOMPARE(lines().first(), QString("Loaded a snapshot for alpha"));
    QCOMPARE(storedFeatures()["snapshotsBySkill"][alpha.featureKey()].toArray().size(), 2);
}

// When the draft already equals the snapshot, restoring adds no snapshot, yet still stamps
// lastSnapshotAt and logs the load.
void TestAppModelEditing::restoreOfTheDraftsOwnContentAddsNoSnapshot() {
    selectAlpha();
    model->extras().saveSnapshot(alpha);
    const QList<SkillSnapshot> saved = model->extras().snapshots(alpha);
    clock->advance(60);

    model->extras().restoreSnapshot(saved.first().id, alpha);

    QCOMPARE(model->extras().snapshots(alpha), saved);
    QCOMPARE(model->extras().reviewMetadata(alpha).lastSnapshotAt, clock->now());
    QCOMPARE(lines(), QStringList({"Loaded a snapshot for alpha", "Saved a snapshot for alpha"}));
    QCOMPARE(model->editor().editorDraft().body, alpha.body());
}

// A new variable defaults to the placeholder variable_name. Its display name capitalises each
// underscore-separated word, so API_KEY gives Api Key and user gives User.
void TestAppModelEditing::templateVariableLines() {
    model->extras().addItem<SkillTemplateVariable>(alpha);
    const SkillTemplateVariable added = model->extras().items<SkillTemplateVariable>(alpha).first();
    QCOMPARE(added.placeholder, QString("variable_name"));
    QCOMPARE(added.name, QString("Variable Name"));

    // Detection reads the unsaved draft of the selected skill.
    selectAlpha();
    SkillEditorDraft draft = model->editor().editorDraft();
    // Spaces inside the braces are allowed. variable_name exists already and API_KEY appears
    // twice, so only API_KEY and user are added, in order of first appearance, each with its own
    // activity line.
    draft.body = "Use {{ API_KEY }} as {{variable_name}} for {{ user }} and {{API_KEY}}.";
    model->editor().setEditorDraft(draft);
    model->extras().addDetectedTemplateVariables(alpha);
    QStringList placeholders;
    for (const SkillTemplateVariable& variable :
         model->extras().items<SkillTemplateVariable>(alpha))
        placeholders.append(variable.placeholder + "=" + variable.name);
    QCOMPARE(placeholders,
             QStringList({"variable_name=Variable Name", "API_KEY=Api Key", "user=User"}));

    SkillTemplateVariable edited = model->extras().items<SkillTemplateVariable>(alpha).at(1);
    edited.defaultValue = "sk-test";
    model->extras().updateItem(edited, alpha);
    QCOMPARE(model->extras().items<SkillTemplateVariable>(alpha).at(1), edited);
    model->extras().removeItem<SkillTemplateVariable>(added.id, alpha);
    QCOMPARE(model->extras().items<SkillTemplateVariable>(alpha).size(), 2);
    QCOMPARE(lines(),
             QStringList(
                 {"Removed a template variable from alpha", "Added a template variable for alpha",
                  "Added a template variable for alpha", "Added a template variable for alpha"}));
}

// Names are trimmed. A name matching an existing collection ignoring case, accents and spacing
// adds nothing, so BÉTA PACK neither creates a collection nor adds beta. An entry passed at
// creation becomes a member, and the line names it.
void TestAppModelEditing::collectionLines() {
    model->extras().createCollection("  beta pack  ", alpha);
    model->extras().createCollection("Alpha pack", std::nullopt);
    model->extras().createCollection("BÉTA PACK", beta);
    const QList<SkillCollection> collections = model->extras().skillFeatureState().collections;
    QCOMPARE(collections.size(), 2);
    QCOMPARE(collections[0].name, QString("beta pack"));
    QCOMPARE(model->extras().entryCollectionIDs(alpha), QSet<QUuid>({collections[0].id}));

    model->extras().setCollectionMembership(collections[1].id, true, alpha);
    // Adding alpha again to a collection it is already in logs nothing.
    model->extras().setCollectionMembership(collections[1].id, true, alpha);
    model->extras().setCollectionMembership(collections[0].id, false, alpha);
    model->extras().setCollectionMembership(collections[1].id, false, alpha);
    // Once alpha belongs to no collection, its key is dropped from the membership map.
    QVERIFY(
        !model->extras().skillFeatureState().collectionMemberships.contains(alpha.featureKey()));

    QCOMPARE(lines(), QStringList({"Removed alpha from Alpha pack", "Removed alpha from beta pack",
                                   "Added alpha to Alpha pack", "Created collection Alpha pack",
                                   "Created collection beta pack for alpha"}));
}

// collectionsInNameOrder sorts by name, so Alpha pack precedes beta pack, while the stored list
// keeps creation order.
void TestAppModelEditing::collectionLookups() {
    model->extras().createCollection("beta pack", alpha);
    model->extras().createCollection("Alpha pack", alpha);
    const QList<SkillCollection> created = model->extras().skillFeatureState().collections;
    model->extras().setCollectionMembership(created[0].id, true, beta);
    QCOMPARE(model->extras().collectionsInNameOrder(),
             QList<SkillCollection>({created[1], created[0]}));
    QCOMPARE(model->extras().entryCollections(alpha),
             QList<SkillCollection>({created[1], created[0]}));
    QCOMPARE(model->extras().entryCollections(beta), QList<SkillCollection>({created[0]}));
    QVERIFY(model->extras().entryCollections(std::nullopt).isEmpty());
    // created[0] holds both alpha and beta, giving 2; created[1] holds only alpha.
    QCOMPARE(model->extras().collectionEntryCount(created[0].id), 2);
    QCOMPARE(model->extras().collectionEntryCount(created[1].id), 1);

    QVERIFY(!model->extras().selectedCollection());
    // The selected collection is resolved by id against the stored list, and an unknown id yields
    // none.
    ModelTestAccess::setSelectedCollectionID(model->catalog(), created[1].id);
    QCOMPARE(model->extras().selectedCollection(), created[1]);
    ModelTestAccess::setSelectedCollectionID(model->catalog(), QUuid::createUuid());
    QVERIFY(!model->extras().selectedCollection());

    // Deleting beta takes its memberships; the collections and alpha's stay.
    const qsizetype lineCount = lines().size();
    // clearSkillFeatures removes beta's memberships without logging; the catalog is then set to
    // match.
    model->extras().clearSkillFeatures(beta.featureKey());
    ModelTestAccess::setCatalogEntries(model->catalog(), {alpha});
    QCOMPARE(model->extras().skillFeatureState().collections, created);
    QVERIFY(model->extras().entryCollectionIDs(beta).isEmpty());
    QCOMPARE(model->extras().collectionEntryCount(created[0].id), 1);
    QCOMPARE(lines().size(), lineCount);
}

// Staleness reads the review mark: an unreviewed skill reads Never reviewed, a fresh mark reads
// Fresh, and 14 days later it reads Review soon.
void TestAppModelEditing::reviewMarkLines() {
    alpha.localSkill->lastModifiedAt = clock->now().addDays(-40);
    QCOMPARE(model->extras().stalenessAssessment(alpha)->summary, QString("Never reviewed"));

    model->extras().markReviewed(alpha);
    QCOMPARE(model->extras().reviewMetadata(alpha).lastReviewedAt, clock->now());
    QCOMPARE(model->extras().stalenessAssessment(alpha)->summary, QString("Fresh"));
    // Quality signal 5 awards its 15 points once the skill carries a review mark.
    QCOMPARE(model->extras().qualityScore(alpha)->qualitySignals.at(5).pointsAwarded, 15);

    // The same time again changes nothing; a later time writes again.
    model->extras().markReviewed(alpha);
    clock->advance(1);
    model->extras().markReviewed(alpha);
    QCOMPARE(storedFeatures()["reviewMetadataBySkill"][alpha.featureKey()]["lastReviewedAt"],
             QJsonValue("2026-12-01T10:00:01Z"));
    QCOMPARE(lines(), QStringList({"Marked alpha as reviewed", "Marked alpha as reviewed"}));

    // 14 days in seconds past the last mark.
    clock->advance(14 * 86400);
    QCOMPARE(model->extras().stalenessAssessment(alpha)->summary, QString("Review soon"));
    QVERIFY(!model->extras().stalenessAssessment(std::nullopt));
}

// Quality scores and publish guardrails take the selected entry's body from the editor draft, so
// they follow unsaved edits, and they return nothing without an entry.
void TestAppModelEditing::judgmentsReadTheUnsavedDraft() {
    QVERIFY(!model->extras().qualityScore(std::nullopt));
    QVERIFY(!model->extras().publishGuardrails(std::nullopt));
    selectAlpha();
    SkillEditorDraft draft = model->editor().editorDraft();
    // A 220-character body earns signal 1 its 20 points; the short templated body below earns
    // none.
    draft.body = QString(220, u'x');
    model->editor().setEditorDraft(draft);
    QCOMPARE(model->extras().qualityScore(alpha)->qualitySignals.at(1).pointsAwarded, 20);

    draft.body = "Fill in {{ target }}.";
    model->editor().setEditorDraft(draft);
    const SkillQuality quality = *model->extras().qualityScore(alpha);
    QCOMPARE(quality.qualitySignals.at(1).pointsAwarded, 0);
    // Signal 6 flags the placeholder because alpha defines no template variable for it, matching
    // the Undefined template inputs warning.
    QVERIFY(quality.qualitySignals.at(6).status == SkillQualitySignalStatus::issue);

    const PublishGuardrails guardrails = *model->extras().publishGuardrails(alpha);
    QStringList titles;
    for (const PublishGuardrailWarning& warning : guardrails.warnings)
        titles.append(warning.title);
    QCOMPARE(titles, QStringList({"Thin instructions", "No example coverage",
                                  "Undefined template inputs"}));
    QCOMPARE(guardrails.summary, QString("3 advisories before publish"));

    // Only the checklist rule follows its experiment.
    model->setExperiment(ExperimentFlag::skillRunbookChecklists, true);
    QCOMPARE(model->extras().publishGuardrails(alpha)->warnings.at(2).title,
             QString("No checklist"));

    // An entry that is not selected is judged by its saved body.
    QCOMPARE(model->extras().qualityScore(beta)->qualitySignals.at(6).pointsAwarded, 10);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application object; the .moc include supplies
// the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestAppModelEditing)
#include "tst_appmodelediting.moc"
