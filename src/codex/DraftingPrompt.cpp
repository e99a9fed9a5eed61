/*
 * Assembles a drafting prompt as a list of text sections joined by blank lines. In order: a fixed
 * rules block, an optional list of existing skills, the trimmed request, an optional working draft
 * and a closing instruction. The closing instruction depends on both optional inputs. A non-blank
 * refinement adds the refinement text and asks for the full updated skill; a working draft alone
 * asks to update it from the request; with neither, nothing is added.
 */
#include "codex/DraftingPrompt.h"

#include "library/TextUtilities.h"

#include <QStringList>

namespace {

// Only the first twelve skills in the given order are listed; the rest are dropped.
constexpr qsizetype kMaximumExistingSkills = 12;

} // namespace

QString makeDraftingPrompt(const QList<ExistingSkillSummary>& existingSkills, const QString& brief,
                           const std::optional<SkillEditorDraft>& workingDraft,
                           const std::optional<QString>& refinement) {
    // The first two sections are always present. The rules inside the second are joined by single
    // line feeds, so they read as one block.
    QStringList sections{
        QStringLiteral("Create a new Codex-compatible skill from the request below."),
        QStringList{
            QStringLiteral("Produce a focused, reusable Codex skill for one repeatable job."),
            QStringLiteral("Return the skill only."),
            QStringLiteral("Do not create files, do not ask clarifying questions, and do not use "
                           "tools or shell commands."),
            QStringLiteral("Use concise frontmatter metadata and a concise markdown body."),
            QStringLiteral("Make the description a clear trigger for when the skill should be "
                           "used."),
            QStringLiteral("Structure the body as practical operating guidance, not product copy "
                           "or a tutorial."),
            QStringLiteral("Prefer SKILL.md alone unless supporting files would materially "
                           "improve the result."),
        }
            .join(u'\n'),
    };

    if (!existingSkills.isEmpty()) {
        QStringList lines{
            QStringLiteral("Existing local skills to avoid duplicating unnecessarily:")};
        for (const ExistingSkillSummary& skill :
             existingSkills.first(std::min(existingSkills.size(), kMaximumExistingSkills))) {
            // An empty description gives "- name" rather than "- name: " with a dangling colon.
            lines.append(skill.description.isEmpty()
                             ? QStringLiteral("- ") + skill.name
                             : QStringLiteral("- ") + skill.name + QStringLiteral(": ") +
                                   skill.description);
        }
        sections.append(lines.join(u'\n'));
    }

    sections.append(QStringLiteral("Original user request:\n") +
                    trimmedWhitespaceAndNewlines(brief));

    if (workingDraft) {
        sections.append(QStringList{
            QStringLiteral("Current working draft:"),
            QStringLiteral("Name: ") + trimmedWhitespaceAndNewlines(workingDraft->name),
            QStringLiteral("Description: ") +
                trimmedWhitespaceAndNewlines(workingDraft->description),
            QStringLiteral("Instructions:"),
            trimmedWhitespaceAndNewlines(workingDraft->body),
        }
                            .join(u'\n'));
    }

    // A missing refinement and one made only of whitespace are treated alike, and neither gets a
    // refinement section.
    const QString trimmedRefinement = trimmedWhitespaceAndNewlines(refinement.value_or(QString()));
    if (!trimmedRefinement.isEmpty()) {
        // The empty string between the entries gives a blank line between the refinement text and
        // the instructions that follow.
        sections.append(QStringList{
            QStringLiteral("Refinement request:"),
            trimmedRefinement,
            QString(),
            QStringLiteral("Update the current working draft to incorporate this refinement "
                           "while preserving the original intent unless the refinement changes "
                           "it."),
            QStringLiteral("Return the full updated skill, not a diff."),
        }
                            .join(u'\n'));
    } else if (workingDraft) {
        sections.append(
            QStringLiteral("Update the current working draft using the latest request above.\n"
                           "Return the full updated skill, not a diff."));
    }
    return sections.join(QStringLiteral("\n\n"));
}
