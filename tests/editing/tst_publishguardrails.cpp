/*
 * Tests computePublishGuardrails, which turns a skill's description, body, example and checklist
 * counts, staleness and template placeholders into ordered warnings with a title, severity and
 * detail, plus a summary line. Inputs starts from values that raise nothing, and each data row
 * changes one thing to check a single rule and where it starts to fire. Other cases check the
 * fixed order and the detail texts of six warnings raised at once, and the singular and plural
 * summary.
 */
#include "editing/PublishGuardrails.h"

#include <QTest>

namespace {

// A body of `length` user-perceived characters starting with a decomposed "é".
QString perceived(int length) {
    // perceived(80) is 84 code units counting the line feed, the two-unit é and the trailing
    // spaces; since 80 raises nothing and 79 warns, the body must be measured trimmed and in
    // user-perceived characters.
    return QStringLiteral("\ne\u0301") + QString(length - 1, u'x') + QStringLiteral("  ");
}

SkillTemplateVariable variable(const QString& placeholder, const QString& defaultValue) {
    // Each call gets a fresh id, and the placeholder fills both of the first two text fields.
    return SkillTemplateVariable{QUuid::createUuid(), placeholder, placeholder, defaultValue,
                                 QString()};
}

// Nothing to advise.
struct Inputs {
    QString description = QStringLiteral("Reviews pull requests");
    QString body = perceived(80);
    // One example and the experiment left off are what keep the example and checklist rules quiet.
    qsizetype examples = 1;
    qsizetype runbookItems = 0;
    bool runbookExperiment = false;
    // With no staleness assessment, the staleness rule adds nothing.
    std::optional<SkillStalenessAssessment> staleness;
    QStringList placeholders;
    QList<SkillTemplateVariable> variables;

    PublishGuardrails compute() const {
        return computePublishGuardrails(description, body, examples, runbookItems,
                                        runbookExperiment, staleness, placeholders, variables);
    }
};

QStringList titles(const PublishGuardrails& guardrails) {
    QStringList result;
    for (const PublishGuardrailWarning& warning : guardrails.warnings)
        result.append(warning.title + u'/' + toString(warning.severity));
    return result;
}

} // namespace

// Lets Inputs travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Inputs)

class TestPublishGuardrails : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void everyRuleInOrder();
    void summary_data();
    void summary();
};

void TestPublishGuardrails::rules_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QStringList>("expected");
    using S = SkillStalenessState;

    Inputs in;
    QTest::newRow("nothing to advise") << in << QStringList();
    // A description of whitespace alone counts as missing.
    in.description = " \n";
    QTest::newRow("blank description") << in << QStringList{"Missing description/issue"};
    in = {};
    in.body = perceived(79);
    QTest::newRow("body of 79") << in << QStringList{"Thin instructions/warning"};
    in.examples = 0;
    in.body = perceived(80);
    QTest::newRow("no example") << in << QStringList{"No example coverage/warning"};
    in = {};
    // The checklist rule fires only with the experiment on and no items; the defaults also have no
    // items but leave the experiment off.
    in.runbookExperiment = true;
    QTest::newRow("no checklist with the experiment on")
        << in << QStringList{"No checklist/warning"};
    in.runbookItems = 1;
    QTest::newRow("a checklist with the experiment on") << in << QStringList();
    in = {};
    // Only needsReview is a warning; stale and updatePending are issues, and current adds nothing.
    in.staleness = SkillStalenessAssessment{S::current, {}, {}};
    QTest::newRow("current") << in << QStringList();
    in.staleness->state = S::needsReview;
    QTest::newRow("needs review") << in << QStringList{"Review due soon/warning"};
    in.staleness->state = S::stale;
    QTest::newRow("stale") << in << QStringList{"Review overdue/issue"};
    in.staleness->state = S::updatePending;
    QTest::newRow("update pending") << in << QStringList{"Incoming update pending/issue"};
    in = {};
    in.placeholders = {"a", "b"};
    in.variables = {variable("b", "")};
    // a has no variable and b's default is empty, yet only the undefined warning shows: it is
    // reported instead of missing defaults, not alongside them.
    QTest::newRow("undefined wins over missing default")
        << in << QStringList{"Undefined template inputs/issue"};
    // A default of only a tab counts as missing.
    in.variables = {variable("a", "x"), variable("b", "\t")};
    QTest::newRow("missing default") << in << QStringList{"Missing template defaults/issue"};
    in.variables = {variable("a", "x"), variable("b", "y")};
    QTest::newRow("all defaults") << in << QStringList();
}

void TestPublishGuardrails::rules() {
    QFETCH(Inputs, inputs);
    QFETCH(QStringList, expected);
    const PublishGuardrails guardrails = inputs.compute();
    QCOMPARE(titles(guardrails), expected);
    // The summary depends only on how many warnings there are.
    QCOMPARE(guardrails.summary, publishGuardrailSummary(expected.size()));
}

void TestPublishGuardrails::everyRuleInOrder() {
    Inputs in;
    in.description.clear();
    // Each change here trips one rule, so all six warnings appear together in their fixed order.
    in.body = perceived(1);
    in.examples = 0;
    in.runbookExperiment = true;
    in.staleness = SkillStalenessAssessment{SkillStalenessState::stale, {}, {}};
    in.placeholders = {"topic"};
    const PublishGuardrails guardrails = in.compute();
    QCOMPARE(titles(guardrails),
             QStringList({"Missing description/issue", "Thin instructions/warning",
                          "No example coverage/warning", "No checklist/warning",
                          "Review overdue/issue", "Undefined template inputs/issue"}));
    QCOMPARE(guardrails.warnings[0].detail,
             QString("Add a description before publishing so teammates know when this skill "
                     "should be used."));
    QCOMPARE(guardrails.warnings[1].detail,
             QString("The skill body is still very short. Consider adding more constraints or "
                     "steps before sharing it widely."));
    QCOMPARE(guardrails.warnings[2].detail,
             QString("Add at least one example prompt and expected outcome so reviewers can "
                     "understand how success looks."));
    QCOMPARE(guardrails.warnings[3].detail,
             QString("The runbook checklist experiment is enabled, but this skill has no "
                     "verification steps attached yet."));
    QCOMPARE(guardrails.warnings[4].detail,
             QString("This skill is stale. Review it before you publish it again."));
    QCOMPARE(guardrails.warnings[5].detail,
             QString("Some placeholders in the skill body are not represented in "
                     "template-variable metadata yet."));
    QCOMPARE(guardrails.summary, QString("6 advisories before publish"));

    in.staleness->state = SkillStalenessState::needsReview;
    // The placeholder now has a variable with an empty default, so the template warning turns from
    // undefined inputs to missing defaults.
    in.variables = {variable("topic", "")};
    const PublishGuardrails other = in.compute();
    QCOMPARE(other.warnings[4].detail,
             QString("This skill is entering its review window. Double-check it before you "
                     "publish another revision."));
    QCOMPARE(other.warnings[5].detail,
             QString("Detected template inputs exist, but some do not have default values for a "
                     "safe preview or publish review."));
    in.staleness->state = SkillStalenessState::updatePending;
    QCOMPARE(in.compute().warnings[4].detail,
             QString("A newer shared or repo-backed version is waiting for review. Publishing "
                     "now may overwrite useful context."));
}

void TestPublishGuardrails::summary_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QString>("summary");
    Inputs in;
    QTest::newRow("none") << in << "Ready to publish";
    // Dropping the example gives one advisory, with the singular wording.
    in.examples = 0;
    QTest::newRow("one") << in << "1 advisory before publish";
    // Clearing the description and shortening the body add two more, giving the plural form.
    in.description.clear();
    in.body = perceived(10);
    QTest::newRow("three") << in << "3 advisories before publish";
}

void TestPublishGuardrails::summary() {
    QFETCH(Inputs, inputs);
    QFETCH(QString, summary);
    QCOMPARE(inputs.compute().summary, summary);
}

QTEST_GUILESS_MAIN(TestPublishGuardrails)
#include "tst_publishguardrails.moc"
