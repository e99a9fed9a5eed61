/*
 * Tests computeSkillQuality, which scores a skill out of 100 across seven titled rows, each with a
 * status, points and detail text, and skillQualityGrade, which maps a score to a grade. Inputs
 * starts with every row positive for a score of 100, and each data row changes one input. The
 * score must therefore drop by exactly the points lost on the row under test. Text lengths are
 * counted by userPerceivedLength, so the perceived helper builds texts whose counted length is
 * known exactly.
 */
#include "editing/SkillQuality.h"

#include <QTest>

namespace {

const QDateTime kReviewed(QDate(2026, 5, 30), QTime(8, 0), Qt::UTC);

// A text of `length` user-perceived characters that starts with a decomposed "é" (two UTF-16
// units, one character), padded with white space that does not count.
QString perceived(int length) {
    // Zero gives white space alone, which counts as nothing.
    if (length == 0)
        return QStringLiteral(" \n");
    // For example, perceived(12) is one decomposed é plus 11 x's: 12 characters counted, but 13
    // UTF-16 units between the white space.
    return QStringLiteral("  e\u0301") + QString(length - 1, u'x') + QStringLiteral("\n\t");
}

// The two text fields are left empty; only the state affects scoring here.
SkillStalenessAssessment assessment(SkillStalenessState state) {
    return SkillStalenessAssessment{state, QString(), QString()};
}

// The placeholder is used for both the first and second text fields, and each call gets a new id,
// so two variables never compare equal.
SkillTemplateVariable variable(const QString& placeholder, const QString& defaultValue) {
    return SkillTemplateVariable{QUuid::createUuid(), placeholder, placeholder, defaultValue,
                                 QString()};
}

// Every row positive: 100 points.
struct Inputs {
    // 12 is the smallest summary length that scores positive, as the "summary of 11" row shows.
    QString description = perceived(12);
    // 220 is the smallest body length that scores full points.
    QString body = perceived(220);
    qsizetype examples = 1;
    qsizetype runbookItems = 1;
    qsizetype dependencies = 1;
    QStringList placeholders;
    QList<SkillTemplateVariable> variables;
    // A recorded review time, which the freshness row needs in order to be positive.
    SkillReviewMetadata review{kReviewed, std::nullopt};
    std::optional<SkillStalenessAssessment> staleness = assessment(SkillStalenessState::current);

    SkillQuality compute() const {
        return computeSkillQuality(description, body, examples, runbookItems, dependencies,
                                   placeholders, variables, review, staleness);
    }
};

// Finds a row by title; qFatal stops the whole run, so a misspelled title fails loudly instead of
// comparing against a wrong row.
const SkillQualitySignal& row(const SkillQuality& quality, const QString& title) {
    for (const SkillQualitySignal& signal : quality.qualitySignals) {
        if (signal.title == title)
            return signal;
    }
    qFatal("no row %s", qPrintable(title));
}

} // namespace

// Needed so QTest can use Inputs as a data column.
Q_DECLARE_METATYPE(Inputs)

class TestSkillQuality : public QObject {
    Q_OBJECT

private slots:
    void perceivedLength_data();
    void perceivedLength();
    void rows_data();
    void rows();
    void everyRowPositiveScoresHundred();
    void grades_data();
    void grades();
};

void TestSkillQuality::perceivedLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("empty") << "" << qsizetype(0);
    // A no-break space is treated as white space too.
    QTest::newRow("only white space") << " \n\u00A0\t" << qsizetype(0);
    QTest::newRow("decomposed letter") << "  e\u0301 " << qsizetype(1);
    QTest::newRow("emoji family") << QString::fromUtf8("👨‍👩‍👧") << qsizetype(1);
    QTest::newRow("flag") << QString::fromUtf8("🇫🇷") << qsizetype(1);
    // Only leading and trailing white space is ignored; spaces between characters count.
    QTest::newRow("inner spaces count") << "a b" << qsizetype(3);
    QTest::newRow("built text") << perceived(79) << qsizetype(79);
}

void TestSkillQuality::perceivedLength() {
    QFETCH(QString, text);
    QFETCH(qsizetype, length);
    QCOMPARE(userPerceivedLength(text), length);
}

// Each row copies in after changing one field from the all-positive defaults; "in = {}" restores
// those defaults before the next field is changed.
void TestSkillQuality::rows_data() {
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("detail");

    Inputs in;
    in.description = perceived(11);
    QTest::newRow("summary of 11") << in << "Summary"
                                   << "issue" << 0
                                   << "Add a concise description so other people know when to "
                                      "reach for this skill.";
    in = {};
    QTest::newRow("summary of 12")
        << in << "Summary"
        << "positive" << 15
        << "This skill has enough description to explain when it should be used.";
    in.body = perceived(79);
    // Body boundaries: 79 gives an issue with 0 points, 80 to 219 give a warning with 12 points,
    // and 220 gives positive with 20 points.
    QTest::newRow("body of 79") << in << "Instructions"
                                << "issue" << 0
                                << "The body is very short. Add more concrete steps or "
                                   "constraints before you rely on it.";
    in.body = perceived(80);
    QTest::newRow("body of 80") << in << "Instructions"
                                << "warning" << 12
                                << "The skill has a usable body, but it is still fairly thin and "
                                   "could use more guardrails.";
    in.body = perceived(219);
    QTest::newRow("body of 219") << in << "Instructions"
                                 << "warning" << 12
                                 << "The skill has a usable body, but it is still fairly thin and "
                                    "could use more guardrails.";
    in.body = perceived(220);
    QTest::newRow("body of 220")
        << in << "Instructions"
        << "positive" << 20
        << "The skill body contains detailed enough instructions to be trusted as-is.";
    in = {};
    in.examples = 0;
    QTest::newRow("no examples") << in << "Examples"
                                 << "issue" << 0
                                 << "Capture at least one example prompt and expected outcome so "
                                    "others can see how success looks.";
    in = {};
    in.runbookItems = 0;
    // A missing runbook or missing dependency is only a warning, yet it still scores 0.
    QTest::newRow("no runbook") << in << "Verification"
                                << "warning" << 0
                                << "Add a short checklist so you can verify the output "
                                   "consistently before sharing or trusting it.";
    in = {};
    in.dependencies = 0;
    QTest::newRow("no dependencies") << in << "Composition"
                                     << "warning" << 0
                                     << "Linking related helper skills would make this easier to "
                                        "compose into larger agent workflows.";

    // Builds inputs that differ only in staleness state and whether a review time is recorded.
    const auto freshness = [](std::optional<SkillStalenessState> state, bool reviewed) {
        Inputs result;
        result.staleness =
            state ? std::optional<SkillStalenessAssessment>(assessment(*state)) : std::nullopt;
        if (!reviewed)
            result.review = {};
        return result;
    };
    using S = SkillStalenessState;
    QTest::newRow("needs review") << freshness(S::needsReview, true) << "Review Freshness"
                                  << "warning" << 8
                                  << "This skill is aging into its next review window.";
    QTest::newRow("stale") << freshness(S::stale, true) << "Review Freshness"
                           << "issue" << 0
                           << "This skill is stale. Review it before you rely on it or publish "
                              "it again.";
    QTest::newRow("update pending")
        << freshness(S::updatePending, true) << "Review Freshness"
        << "issue" << 0 << "There is a newer shared or repo-backed version waiting for review.";
    QTest::newRow("current and reviewed")
        << freshness(S::current, true) << "Review Freshness"
        << "positive" << 15 << "A recent explicit review is recorded for this skill.";
    // Without any staleness assessment, a recorded review alone is enough for full points.
    QTest::newRow("no assessment, reviewed")
        << freshness(std::nullopt, true) << "Review Freshness"
        << "positive" << 15 << "A recent explicit review is recorded for this skill.";
    QTest::newRow("current, never reviewed")
        << freshness(S::current, false) << "Review Freshness"
        << "warning" << 8
        << "The content looks recent, but there is no explicit manual review recorded yet.";

    in = {};
    // A defined variable whose placeholder is not in the body does not lower the score.
    in.variables = {variable("unused", "")};
    QTest::newRow("no placeholders") << in << "Template Inputs"
                                     << "positive" << 10
                                     << "No unresolved template placeholders were detected in the "
                                        "current skill body.";
    in.placeholders = {"a", "b"};
    // A default of " y " counts as set, while one made only of spaces does not, so surrounding
    // spaces are ignored when checking defaults.
    in.variables = {variable("a", "x"), variable("b", " y ")};
    QTest::newRow("every placeholder has a default")
        << in << "Template Inputs"
        << "positive" << 10
        << "All detected placeholders have defined metadata and default values.";
    in.variables = {variable("a", "x"), variable("b", "  ")};
    QTest::newRow("a default of spaces") << in << "Template Inputs"
                                         << "warning" << 5
                                         << "Template variables are defined, but some placeholders "
                                            "still need default values for a clean preview.";
    // Placeholder b has no variable at all, which is worse than a missing default: an issue with 0
    // points instead of a warning with 5.
    in.variables = {variable("a", "x")};
    QTest::newRow("an undefined placeholder")
        << in << "Template Inputs"
        << "issue" << 0
        << "Some placeholders in the skill body are not represented in template-variable "
           "metadata yet.";
}

void TestSkillQuality::rows() {
    QFETCH(Inputs, inputs);
    QFETCH(QString, title);
    QFETCH(QString, status);
    QFETCH(int, points);
    QFETCH(QString, detail);
    const SkillQuality quality = inputs.compute();
    const SkillQualitySignal& signal = row(quality, title);
    QCOMPARE(toString(signal.status), status);
    QCOMPARE(signal.pointsAwarded, points);
    QCOMPARE(signal.detail, detail);
    // Example: body of 80 awards 12 of the default 20 points, so the score must be 100 - 8 = 92.
    QCOMPARE(quality.score, 100 - (row(Inputs().compute(), title).pointsAwarded - points));
    QCOMPARE(quality.grade, skillQualityGrade(quality.score));
}

void TestSkillQuality::everyRowPositiveScoresHundred() {
    const SkillQuality quality = Inputs().compute();
    QStringList titles;
    for (const SkillQualitySignal& signal : quality.qualitySignals) {
        titles.append(signal.title);
        QCOMPARE(toString(signal.status), QString("positive"));
    }
    // Rows come out in this fixed order.
    QCOMPARE(titles, QStringList({"Summary", "Instructions", "Examples", "Verification",
                                  "Composition", "Review Freshness", "Template Inputs"}));
    QCOMPARE(quality.score, 100);
    QCOMPARE(quality.grade, QString("Ready to trust"));

    // Every row at its lowest. Placeholder x has no variable, and stale freshness scores 0 even
    // with a review time recorded, so the total is 0.
    Inputs weakest;
    weakest.description = perceived(0);
    weakest.body = perceived(0);
    weakest.examples = weakest.runbookItems = weakest.dependencies = 0;
    weakest.placeholders = {"x"};
    weakest.staleness = assessment(SkillStalenessState::stale);
    QCOMPARE(weakest.compute().score, 0);
    QCOMPARE(weakest.compute().grade, QString("Still fragile"));
}

// The grade boundaries are 85, 70 and 50; each pair of rows checks both sides of one boundary.
void TestSkillQuality::grades_data() {
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("grade");
    QTest::newRow("100") << 100 << "Ready to trust";
    QTest::newRow("85") << 85 << "Ready to trust";
    QTest::newRow("84") << 84 << "Solid foundation";
    QTest::newRow("70") << 70 << "Solid foundation";
    QTest::newRow("69") << 69 << "Needs more support";
    QTest::newRow("50") << 50 << "Needs more support";
    QTest::newRow("49") << 49 << "Still fragile";
    QTest::newRow("0") << 0 << "Still fragile";
}

void TestSkillQuality::grades() {
    QFETCH(int, score);
    QFETCH(QString, grade);
    QCOMPARE(skillQualityGrade(score), grade);
}

QTEST_GUILESS_MAIN(TestSkillQuality)
#include "tst_skillquality.moc"
