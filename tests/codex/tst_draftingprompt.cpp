/*
 * Golden tests for makeDraftingPrompt, which joins a fixed opening with optional sections
 * separated by blank lines: existing skills, the original request, the current working draft, and
 * a refinement request with its update instructions. The expected strings pin down trimming of the
 * request, draft fields and refinement, the dropping of a blank refinement, the closing
 * instruction chosen for each draft/refinement combination, and a cap of twelve listed skills.
 */
#include "codex/DraftingPrompt.h"

#include <QtTest>

namespace {

// This must match the prompt's first section character for character. It ends without a newline
// because every following section starts with "\n\n".
const QString opening = "Create a new Codex-compatible skill from the request below.\n"
                        "\n"
                        "Produce a focused, reusable Codex skill for one repeatable job.\n"
                        "Return the skill only.\n"
                        "Do not create files, do not ask clarifying questions, and do not use "
                        "tools or shell commands.\n"
                        "Use concise frontmatter metadata and a concise markdown body.\n"
                        "Make the description a clear trigger for when the skill should be used.\n"
                        "Structure the body as practical operating guidance, not product copy or "
                        "a tutorial.\n"
                        "Prefer SKILL.md alone unless supporting files would materially improve "
                        "the result.";

// Each field has surrounding whitespace so the expected draftSection can show it trimmed; for
// example, "  Release notes \n" appears as "Name: Release notes".
const SkillEditorDraft workingDraft{"  Release notes \n", "Writes notes. ",
                                    "\n# Steps\n\n1. Read the log.\n2. Group changes.\n\n"};

// Skill 2 gets an empty description to check that such an entry is listed as "- skill-2" with no
// colon.
QList<ExistingSkillSummary> skills(int count) {
    QList<ExistingSkillSummary> list;
    for (int i = 1; i <= count; ++i)
        list.append({QString("skill-%1").arg(i), i == 2 ? QString() : QString("Does %1.").arg(i)});
    return list;
}

} // namespace

class TestDraftingPrompt : public QObject {
    Q_OBJECT

private slots:
    void goldenPrompts_data();
    void goldenPrompts();
    void existingSkillsStopAtTwelve();
};

void TestDraftingPrompt::goldenPrompts_data() {
    QTest::addColumn<QList<ExistingSkillSummary>>("existingSkills");
    QTest::addColumn<std::optional<SkillEditorDraft>>("draft");
    QTest::addColumn<std::optional<QString>>("refinement");
    QTest::addColumn<QString>("expected");
    const QString request = "\n\nOriginal user request:\nSummarise a changelog for users.";
    const QString draftSection = "\n\nCurrent working draft:\n"
                                 "Name: Release notes\n"
                                 "Description: Writes notes.\n"
                                 "Instructions:\n"
                                 "# Steps\n\n1. Read the log.\n2. Group changes.";

    QTest::newRow("first draft, three sections")
        << QList<ExistingSkillSummary>() << std::optional<SkillEditorDraft>()
        << std::optional<QString>() << opening + request;
    // Skill names and descriptions are written verbatim, so " Spaced " gives "-  Spaced :  kept as
    // given ". An empty description drops the colon, and a whitespace-only refinement adds no
    // section.
    QTest::newRow("first draft with existing skills, four sections")
        << QList<ExistingSkillSummary>{{" Spaced ", " kept as given "}, {"bare", ""}}
        << std::optional<SkillEditorDraft>() << std::optional<QString>(" \n ")
        << opening +
               "\n\nExisting local skills to avoid duplicating unnecessarily:\n"
               "-  Spaced :  kept as given \n"
               "- bare" +
               request;
    QTest::newRow("refinement of a draft, six sections")
        << QList<ExistingSkillSummary>{{"git-log", "Reads history."}}
        << std::optional<SkillEditorDraft>(workingDraft)
        << std::optional<QString>("  Add a section on breaking changes.\n")
        << opening +
               "\n\nExisting local skills to avoid duplicating unnecessarily:\n"
               "- git-log: Reads history." +
               request + draftSection +
               "\n\nRefinement request:\n"
               "Add a section on breaking changes.\n"
               "\n"
               "Update the current working draft to incorporate this refinement while "
               "preserving the original intent unless the refinement changes it.\n"
               "Return the full updated skill, not a diff.";
    // A draft with no refinement gets a different closing instruction, pointing at the latest
    // request rather than a refinement.
    QTest::newRow("new request over a draft")
        << QList<ExistingSkillSummary>() << std::optional<SkillEditorDraft>(workingDraft)
        << std::optional<QString>()
        << opening + request + draftSection +
               "\n\nUpdate the current working draft using the latest request above.\n"
               "Return the full updated skill, not a diff.";
    // A refinement still gets its section and update instructions even when there is no draft to
    // refine.
    QTest::newRow("refinement without a draft")
        << QList<ExistingSkillSummary>() << std::optional<SkillEditorDraft>()
        << std::optional<QString>("Shorter.")
        << opening + request +
               "\n\nRefinement request:\nShorter.\n\n"
               "Update the current working draft to incorporate this refinement while "
               "preserving the original intent unless the refinement changes it.\n"
               "Return the full updated skill, not a diff.";
}

void TestDraftingPrompt::goldenPrompts() {
    QFETCH(QList<ExistingSkillSummary>, existingSkills);
    QFETCH(std::optional<SkillEditorDraft>, draft);
    QFETCH(std::optional<QString>, refinement);
    QFETCH(QString, expected);
    // The request has a leading tab and space and a trailing newline, and every expected prompt
    // shows it trimmed.
    QCOMPARE(makeDraftingPrompt(existingSkills, "\t Summarise a changelog for users.\n", draft,
                                refinement),
             expected);
}

void TestDraftingPrompt::existingSkillsStopAtTwelve() {
    // Fifteen skills go in, but only skill-1 through skill-12 may appear, in order, directly
    // followed by the request section; skill-2 has no description, so it is listed without a
    // colon.
    const QString prompt = makeDraftingPrompt(skills(15), "Brief", std::nullopt, std::nullopt);
    QStringList expected{"Existing local skills to avoid duplicating unnecessarily:"};
    for (int i = 1; i <= 12; ++i)
        expected.append(i == 2 ? QString("- skill-2") : QString("- skill-%1: Does %1.").arg(i));
    QVERIFY2(prompt.contains("\n\n" + expected.join('\n') + "\n\nOriginal user request:\nBrief"),
             qPrintable(prompt));
    QVERIFY(!prompt.contains("skill-13"));
}

QTEST_GUILESS_MAIN(TestDraftingPrompt)
#include "tst_draftingprompt.moc"
