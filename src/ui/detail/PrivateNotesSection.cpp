/*
 * Edits one local-only note per catalog entry and writes it through SkillExtras. syncWidgets
 * remembers the shown entry and loads that entry's stored note into the editor. Typing only marks
 * an edit as waiting and restarts a single-shot timer. commitNote writes the waiting text once,
 * triggered by the timer, by focus loss, by hiding, by quitting or by a switch to another entry.
 * The m_editWaiting flag ties these triggers together, so several of them in a row write at most
 * once. privateNoteFooter gives the line under the editor.
 */
#include "ui/detail/PrivateNotesSection.h"

#include "library/TextUtilities.h"
#include "model/SkillExtras.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kEditorMinimumHeight = 140;

} // namespace

QString privateNoteFooter(const std::optional<SkillNote>& note) {
    if (!note)
        return QStringLiteral("No private notes yet.");
    return QStringLiteral("Updated ") + DateText::dateAndTime(note->updatedAt);
}

PrivateNotesSection::PrivateNotesSection(SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_extras(extras)
    , m_clear(new QPushButton(QStringLiteral("Clear Note"), body()))
    , m_editor(new BorderedTextEditor(body()))
    , m_footer(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, body()))
    , m_typingPause(new QTimer(this)) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(makeTitle(QStringLiteral("Private Notes")));
    header->addStretch(1);
    m_clear->setObjectName(QStringLiteral("clearNoteButton"));
    setButtonRole(m_clear, ButtonRole::destructive);
    header->addWidget(m_clear);
    rows()->addLayout(header);

    DataLabel* description = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    description->setText(QStringLiteral("Keep local-only reminders, caveats, or review notes here. "
                                        "These notes stay in Vesk and do not modify the shared "
                                        "skill content."));
    rows()->addWidget(description);

    m_editor->setObjectName(QStringLiteral("privateNoteEditor"));
    m_editor->setMinimumHeight(kEditorMinimumHeight);
    m_editor->editor()->setObjectName(QStringLiteral("privateNoteText"));
    m_editor->editor()->setFont(Theme::font(Theme::TextStyle::body));
    rows()->addWidget(m_editor);
    m_footer->setObjectName(QStringLiteral("privateNoteFooter"));
    rows()->addWidget(m_footer);

    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(typingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, &PrivateNotesSection::commitNote);
    // Each keystroke restarts the single-shot timer, so the text is written only after
    // typingPauseMs with no change. With keystrokes at 0 ms and 1000 ms, the write happens at 2500
    // ms.
    connect(m_editor->editor(), &QPlainTextEdit::textChanged, this, [this] {
        m_editWaiting = true;
        m_typingPause->start();
    });
    // The filter catches focus loss on the inner text edit, and eventFilter turns that into a
    // commit.
    m_editor->editor()->installEventFilter(this);
    // Quitting ends the window without hiding it first.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &PrivateNotesSection::commitNote);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Clearing drops any waiting edit first, so a later timeout or focus loss cannot write the
        // old typed text back over the cleared note.
        m_editWaiting = false;
        m_typingPause->stop();
        // A copy: the column shows the entry again while the model publishes.
        if (const std::optional<CatalogEntry> entry = m_entry)
            m_extras.updatePrivateNote(QString(), *entry);
    });
}

bool PrivateNotesSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor->editor() && event->type() == QEvent::FocusOut)
        commitNote();
    return DetailSection::eventFilter(watched, event);
}

void PrivateNotesSection::hideEvent(QHideEvent* event) {
    DetailSection::hideEvent(event);
    commitNote();
}

void PrivateNotesSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    // Entries are matched by featureKey, so a fresh copy of the same entry counts as the same
    // entry and does not trigger a commit.
    const bool sameEntry = m_entry && m_entry->featureKey() == entry.featureKey();
    // The text typed for the entry shown so far belongs to that entry.
    if (!sameEntry)
        commitNote();
    m_entry = entry;
    const std::optional<SkillNote> note = m_extras.privateNote(entry);
    // Clear is offered only while a note is stored.
    m_clear->setVisible(note.has_value());
    m_footer->setText(privateNoteFooter(note));

    QPlainTextEdit* editor = m_editor->editor();
    const QString stored = note ? note->body : QString();
    const QString shown = editor->toPlainText();
    // Blank text is never stored, so while the user types only spaces the model holds no note;
    // the typed blanks stay until another entry is shown.
    const bool typedBlanks = sameEntry && !note && trimmedWhitespaceAndNewlines(shown).isEmpty();
    // Text still being typed is newer than the stored note.
    if (shown == stored || typedBlanks || (sameEntry && m_editWaiting))
        return;
    // The blocker keeps setPlainText from firing textChanged, which would mark an edit as waiting
    // and start the timer for text the user never typed.
    const QSignalBlocker blocker(editor);
    editor->setPlainText(stored);
}

void PrivateNotesSection::commitNote() {
    // Without a waiting edit nothing is written, so focus loss or hiding without any typing causes
    // no write.
    if (!m_editWaiting)
        return;
    m_editWaiting = false;
    m_typingPause->stop();
    // A copy: the column shows the entry again while the model publishes.
    if (const std::optional<CatalogEntry> entry = m_entry)
        m_extras.updatePrivateNote(m_editor->editor()->toPlainText(), *entry);
}
