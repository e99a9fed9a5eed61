/*
 * Lists the selected entry's snapshots as reused SnapshotCard rows and routes every button to
 * SkillExtras. syncWidgets records the entry and asks the extras for its snapshots. It then shows
 * either the list or the empty note, and rebuilds the cards only when the list differs from the
 * one last shown. Save, restore and remove all pass the entry recorded by the last syncWidgets.
 */
#include "ui/detail/SnapshotHistoryCard.h"

#include "model/SkillExtras.h"
#include "ui/detail/SnapshotCard.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SnapshotHistoryCard::SnapshotHistoryCard(SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::card, Spacing::m, parent)
    , m_extras(extras)
    , m_empty(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    auto* header = new QHBoxLayout;
    header->addWidget(makeTitle(QStringLiteral("Snapshot History")));
    header->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Save Snapshot"), body());
    save->setObjectName(QStringLiteral("saveSnapshotButton"));
    header->addWidget(save);
    rows()->addLayout(header);

    DataLabel* about = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    about->setText(QStringLiteral("Snapshots keep recent local revisions around so you can "
                                  "restore older versions into the editor without losing the "
                                  "current draft."));
    rows()->addWidget(about);

    m_list = addList();

    m_empty->setObjectName(QStringLiteral("noSnapshots"));
    m_empty->setText(QStringLiteral("No snapshots yet. Save a snapshot manually or edit and save "
                                    "this skill to start building a restore history."));
    rows()->addWidget(m_empty);

    // The model gets copies: the column may show the entry again while the model works.
    connect(save, &QPushButton::clicked, this, [this] {
        const std::optional<CatalogEntry> entry = m_entry;
        m_extras.saveSnapshot(entry);
    });
}

void SnapshotHistoryCard::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_entry = entry;
    const QList<SkillSnapshot> snapshots = m_extras.snapshots(entry);
    // Visibility is set before the early return below, so the empty note and the list stay right
    // even when the cards are left as they are.
    m_empty->setVisible(snapshots.isEmpty());
    m_list->parentWidget()->setVisible(!snapshots.isEmpty());
    // Equal snapshot lists leave the cards untouched, even when they belong to a different entry
    // whose list is the same. The buttons still act on the new entry because they read m_entry
    // when clicked.
    if (snapshots == m_shown)
        return;
    m_shown = snapshots;
    // Each new card is wired once here. Its lambdas read m_entry at click time, so a card kept
    // across selections acts on the entry selected now.
    resizeRows(m_cards, snapshots.size(), m_list, [this] {
        auto* card = new SnapshotCard(m_list->parentWidget());
        connect(card, &SnapshotCard::restoreRequested, this, [this](QUuid id) {
            const std::optional<CatalogEntry> entry = m_entry;
            m_extras.restoreSnapshot(id, entry);
        });
        connect(card, &SnapshotCard::removeRequested, this, [this](QUuid id) {
            const std::optional<CatalogEntry> entry = m_entry;
            m_extras.removeSnapshot(id, entry);
        });
        return card;
    });
    // Relies on resizeRows leaving m_cards with exactly snapshots.size() cards, in order.
    for (qsizetype i = 0; i < snapshots.size(); ++i)
        m_cards.at(i)->display(snapshots.at(i));
}
