/*
 * Tests assessStaleness, which turns a catalog entry, its review metadata and the current time
 * into a state with summary and detail texts. Dates are given as fractional days before a fixed
 * kNow, and NaN in the tables stands for an absent date, so one table covers reviewed,
 * never-reviewed and undated skills. Further tests show which copy supplies the content date when
 * the local one has none, that a pending update outranks age, and that state names round-trip
 * through their string form.
 */
#include "editing/SkillStaleness.h"

#include "support/CatalogFixtures.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace CatalogFixtures;

namespace {

// A fixed clock keeps ages exact to the millisecond around the 14- and 30-day boundaries.
const QDateTime kNow(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);

// Negative days give dates after kNow. For example, 13.9 days is 1,200,960,000 ms before kNow.
QDateTime daysAgo(double days) {
    return kNow.addMSecs(-qint64(days * 86400.0 * 1000.0));
}

// Marks a date that is not there.
constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

// NaN never compares equal, even to itself, so absence is detected with std::isnan and not by
// comparing with kAbsent.
std::optional<QDateTime> optionalDaysAgo(double days) {
    return std::isnan(days) ? std::nullopt : std::optional<QDateTime>(daysAgo(days));
}

// Builds an entry holding only a local skill, identified by its container path, with the given
// modification date.
CatalogEntry localEntry(std::optional<QDateTime> modified) {
    CatalogEntry entry;
    entry.localSkill = local("/skills/review", "Review", "h1");
    entry.localSkill->lastModifiedAt = modified;
    entry.id = entry.localSkill->containerPath;
    return entry;
}

} // namespace

class TestSkillStaleness : public QObject {
    Q_OBJECT

private slots:
    void ages_data();
    void ages();
    void contentDateFallsBackAcrossSides_data();
    void contentDateFallsBackAcrossSides();
    void pendingUpdatesComeFirst();
    void stateNames();
};

void TestSkillStaleness::ages_data() {
    QTest::addColumn<double>("reviewedDaysAgo");
    QTest::addColumn<double>("modifiedDaysAgo");
    QTest::addColumn<SkillStalenessState>("state");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("detail");
    using S = SkillStalenessState;
    const QString fresh = "Recent changes or a recent review keep this skill current.";
    const QString soon = "This skill was last reviewed more than two weeks ago.";
    const QString overdue = "This skill has not been reviewed in over 30 days.";
    QTest::newRow("reviewed 13.9 days ago") << 13.9 << 100.0 << S::current << "Fresh" << fresh;
    QTest::newRow("reviewed 14 days ago")
        << 14.0 << kAbsent << S::needsReview << "Review soon" << soon;
    QTest::newRow("reviewed 29.99 days ago")
        << 29.99 << kAbsent << S::needsReview << "Review soon" << soon;
    QTest::newRow("reviewed 30 days ago")
        << 30.0 << kAbsent << S::stale << "Review overdue" << overdue;
    // A review dated after kNow counts as current.
    QTest::newRow("review in the future") << -3.0 << 40.0 << S::current << "Fresh" << fresh;
    QTest::newRow("never reviewed, 13.9 days old")
        << kAbsent << 13.9 << S::current << "Fresh" << fresh;
    // With no review, the modification date is aged instead and the texts change to "Needs first
    // review" and "Never reviewed".
    QTest::newRow("never reviewed, 14 days old")
        << kAbsent << 14.0 << S::needsReview << "Needs first review"
        << "This skill is aging without a recorded review.";
    QTest::newRow("never reviewed, 30 days old")
        << kAbsent << 30.0 << S::stale << "Never reviewed"
        << "This skill is over 30 days old and has never been explicitly reviewed.";
    QTest::newRow("never reviewed, modified in the future")
        << kAbsent << -1.0 << S::current << "Fresh" << fresh;
    // With neither date there is nothing to age, so the skill is current.
    QTest::newRow("no dates at all") << kAbsent << kAbsent << S::current << "Fresh" << fresh;
}

void TestSkillStaleness::ages() {
    QFETCH(double, reviewedDaysAgo);
    QFETCH(double, modifiedDaysAgo);
    QFETCH(SkillStalenessState, state);
    QFETCH(QString, summary);
    QFETCH(QString, detail);
    // The second metadata field is the same in every row, so only the review date and the
    // modification date vary.
    const SkillReviewMetadata review{optionalDaysAgo(reviewedDaysAgo), daysAgo(1)};
    const SkillStalenessAssessment assessment =
        assessStaleness(localEntry(optionalDaysAgo(modifiedDaysAgo)), review, kNow);
    // Comparing the toString forms gives QCOMPARE printable values for the enum.
    QCOMPARE(toString(assessment.state), toString(state));
    QCOMPARE(assessment.summary, summary);
    QCOMPARE(assessment.detail, detail);
}

// The test passes empty review metadata, so the content date alone decides each row's state.
void TestSkillStaleness::contentDateFallsBackAcrossSides_data() {
    QTest::addColumn<CatalogEntry>("entry");
    QTest::addColumn<SkillStalenessState>("state");

    WorkspaceSkill shared = workspace("ws-1", "Review", "h1");
    shared.metadata.updatedAt = daysAgo(40);
    GitRepositorySkill repository = CatalogFixtures::repository("review", "Review", "h1");
    repository.lastModifiedAt = daysAgo(20);

    // The local copy has no date, the shared copy is 40 days old and the repository copy is 20
    // days old. The shared date is used, giving stale.
    CatalogEntry localWithoutDate = localEntry(std::nullopt);
    localWithoutDate.workspaceSkill = shared;
    // The bodies are made equal so the shared copy does not count as a pending update.
    localWithoutDate.workspaceSkill->body = localWithoutDate.localSkill->body;
    localWithoutDate.repositorySkill = repository;
    QTest::newRow("local date absent: the shared date")
        << localWithoutDate << SkillStalenessState::stale;

    // Without a shared copy, the repository's 20-day date is used, giving needsReview.
    CatalogEntry localAndRepository = localEntry(std::nullopt);
    localAndRepository.repositorySkill = repository;
    QTest::newRow("no shared copy: the repository date")
        << localAndRepository << SkillStalenessState::needsReview;

    // A local date two days old wins over the 20-day repository date, giving current.
    CatalogEntry localDated = localEntry(daysAgo(2));
    localDated.repositorySkill = repository;
    QTest::newRow("local date wins") << localDated << SkillStalenessState::current;
}

void TestSkillStaleness::contentDateFallsBackAcrossSides() {
    QFETCH(CatalogEntry, entry);
    QFETCH(SkillStalenessState, state);
    QCOMPARE(toString(assessStaleness(entry, {}, kNow).state), toString(state));
}

// Reviewed and modified at kNow, each entry is current by age, so an updatePending result here can
// only come from the update check.
void TestSkillStaleness::pendingUpdatesComeFirst() {
    const SkillReviewMetadata reviewedToday{kNow, std::nullopt};
    const QString detail = "There is a newer shared or repo-backed version waiting to be reviewed.";

    CatalogEntry repositoryUpdate = localEntry(kNow);
    repositoryUpdate.repositorySkill = CatalogFixtures::repository("review", "Review", "h1");
    repositoryUpdate.repositorySkill->hasPendingSourceUpdate = true;
    QCOMPARE(
        assessStaleness(repositoryUpdate, reviewedToday, kNow),
        (SkillStalenessAssessment{SkillStalenessState::updatePending, "Pending update", detail}));

    CatalogEntry sharedDiffers = localEntry(kNow);
    sharedDiffers.workspaceSkill = workspace("ws-1", "Review", "h1");
    // A shared body that differs only by a trailing space already counts as a pending update.
    // Restoring equal bodies brings the state back to current.
    sharedDiffers.workspaceSkill->body = sharedDiffers.localSkill->body + " ";
    QCOMPARE(toString(assessStaleness(sharedDiffers, reviewedToday, kNow).state),
             QString("updatePending"));

    sharedDiffers.workspaceSkill->body = sharedDiffers.localSkill->body;
    QCOMPARE(toString(assessStaleness(sharedDiffers, reviewedToday, kNow).state),
             QString("current"));
}

// Every state must parse back from its own name. Parsing is case-sensitive: "Stale" yields
// nothing.
void TestSkillStaleness::stateNames() {
    for (SkillStalenessState state : enumValues<SkillStalenessState>())
        QVERIFY(enumFromString<SkillStalenessState>(toString(state)) == state);
    QCOMPARE(toString(SkillStalenessState::needsReview), QString("needsReview"));
    QVERIFY(!enumFromString<SkillStalenessState>("Stale"));
}

QTEST_GUILESS_MAIN(TestSkillStaleness)
#include "tst_skillstaleness.moc"
