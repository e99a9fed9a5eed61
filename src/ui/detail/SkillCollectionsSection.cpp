/*
 * Shows which collections the selected entry belongs to, lets the user tick its membership in each
 * collection, and creates new collections that already hold the entry. Each sync reads everything
 * again from SkillExtras. It sizes the badge row and the assignment rows to the current counts,
 * reusing the widgets it already has, then fills every one of them. Edits go back to SkillExtras
 * only for the entry remembered at the last sync, so Create does nothing before the first sync.
 * The Create button's state is recomputed on every keystroke and again after each sync, because
 * the set of existing names can change under a typed name.
 */
#include "ui/detail/SkillCollectionsSection.h"

#include "library/TextUtilities.h"
#include "model/SkillExtras.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/ReusedRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The assigned area's fixed height is measured with this same caption2 demibold font, so the badge
// font and that height must change together.
PillLabel* makeBadge(QWidget* parent) {
    auto* badge = new PillLabel(parent);
    badge->setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    return badge;
}

} // namespace

void showCollectionBadge(PillLabel* badge, const SkillCollection& collection) {
    badge->setPill(collection.name, collectionTint(collection.colorToken), TintOpacity::badge);
}

QString collectionMemberCount(qsizetype count) {
    return QString::number(count) + QStringLiteral(" skill") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

CollectionAssignmentRow::CollectionAssignmentRow(QWidget* parent)
    : QWidget(parent)
    , m_box(new QCheckBox(this))
    , m_badge(makeBadge(this))
    , m_count(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("collectionAssignment"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_box->setObjectName(QStringLiteral("collectionMemberBox"));
    layout->addWidget(m_box);
    m_badge->setObjectName(QStringLiteral("collectionBadge"));
    layout->addWidget(m_badge);
    layout->addStretch(1);
    m_count->setObjectName(QStringLiteral("collectionCount"));
    m_count->setWordWrap(false);
    layout->addWidget(m_count);
    // The row's id is read when the click happens, not when the row is built, so a row reused for
    // another collection reports the collection it currently displays. Only clicked is forwarded,
    // and setChecked does not emit clicked, so display never reports a toggle.
    connect(m_box, &QCheckBox::clicked, this,
            [this](bool checked) { Q_EMIT membershipToggled(m_collectionID, checked); });
}

void CollectionAssignmentRow::display(const SkillCollection& collection, bool member,
                                      qsizetype count) {
    m_collectionID = collection.id;
    showCollectionBadge(m_badge, collection);
    m_box->setAccessibleName(collection.name);
    {
        // Blocks the box's signals while it is set from the model, so its state-change signals do
        // not fire for a change the user did not make.
        const QSignalBlocker blocker(m_box);
        m_box->setChecked(member);
    }
    m_count->setText(collectionMemberCount(count));
}

// The badge and the count are the box's label, so they take its clicks too.
void CollectionAssignmentRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release that ends inside the row counts. click() flips the box and emits
    // clicked, which reaches membershipToggled through the constructor's connection.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_box->click();
    QWidget::mouseReleaseEvent(event);
}

SkillCollectionsSection::SkillCollectionsSection(SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_extras(extras)
    , m_assignedArea(new QScrollArea(body()))
    , m_noAssignments(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_assignmentList(new QWidget(body()))
    , m_noCollections(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_newCollectionName(new QLineEdit(body()))
    , m_create(new QPushButton(QStringLiteral("Create"), body()))
    , m_duplicateMessage(makeTextLabel(Theme::TextStyle::caption2, TextTone::orange, body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Skill Collections")));
    DataLabel* description = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    description->setText(QStringLiteral("Group related skills into named packs so you can browse "
                                        "or filter them as a unit without changing the underlying "
                                        "skill files."));
    rows()->addWidget(description);

    // The assigned badges scroll sideways when they do not fit, without scroll bars.
    m_assignedArea->setObjectName(QStringLiteral("assignedCollections"));
    m_assignedArea->setFrameShape(QFrame::NoFrame);
    m_assignedArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_assignedArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_assignedArea->setWidgetResizable(true);
    m_assignedArea->setBackgroundRole(QPalette::Window);
    auto* assigned = new QWidget;
    assigned->setBackgroundRole(QPalette::Window);
    m_assignedRow = Layout::row(Spacing::s, assigned);
    m_assignedRow->addStretch(1);
    m_assignedArea->setWidget(assigned);
    // Fixes the area at the height of one pill in the badge font, so it is exactly one badge row
    // tall. "X" serves only as sample text to measure that height.
    m_assignedArea->setFixedHeight(
        Pill::sizeFor(QStringLiteral("X"), Theme::font(Theme::TextStyle::caption2, QFont::DemiBold))
            .height());
    rows()->addWidget(m_assignedArea);
    m_noAssignments->setObjectName(QStringLiteral("noAssignedCollections"));
    m_noAssignments->setText(QStringLiteral("This skill is not assigned to any collections yet."));
    rows()->addWidget(m_noAssignments);

    m_assignmentList->setObjectName(QStringLiteral("collectionAssignments"));
    auto* list = Layout::column(Spacing::s, m_assignmentList);
    DataLabel* heading = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary,
                                       m_assignmentList, QFont::DemiBold);
    heading->setText(QStringLiteral("Assignments"));
    list->addWidget(heading);
    m_assignmentRows = list;
    rows()->addWidget(m_assignmentList);
    m_noCollections->setObjectName(QStringLiteral("noCollections"));
    m_noCollections->setText(
        QStringLiteral("No collections exist yet. Create the first one below."));
    rows()->addWidget(m_noCollections);

    auto* creation = new QHBoxLayout;
    creation->setContentsMargins(0, 0, 0, 0);
    m_newCollectionName->setObjectName(QStringLiteral("newCollectionName"));
    m_newCollectionName->setPlaceholderText(QStringLiteral("New collection name"));
    creation->addWidget(m_newCollectionName, 1);
    m_create->setObjectName(QStringLiteral("createCollectionButton"));
    // Not auto-default, so focusing it does not make it the default button that Enter presses.
    m_create->setAutoDefault(false);
    creation->addWidget(m_create);
    rows()->addLayout(creation);
    m_duplicateMessage->setObjectName(QStringLiteral("duplicateCollectionMessage"));
    m_duplicateMessage->setText(QStringLiteral("A collection with that name already exists."));
    rows()->addWidget(m_duplicateMessage);

    connect(m_newCollectionName, &QLineEdit::textChanged, this,
            &SkillCollectionsSection::showCreationState);
    connect(m_create, &QPushButton::clicked, this, &SkillCollectionsSection::createCollection);
    // Sets the initial state so Create starts disabled while the name field is empty.
    showCreationState();
}

void SkillCollectionsSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    // Kept so that later toggles and Create act on the entry from this sync, not on whatever is
    // selected when they fire.
    m_entry = entry;
    const QList<SkillCollection> assigned = m_extras.entryCollections(entry);
    // The stretch stays last, so badges go in before it.
    while (m_assigned.size() > assigned.size()) {
        PillLabel* badge = m_assigned.takeLast();
        m_assignedRow->removeWidget(badge);
        badge->hide();
        badge->deleteLater();
    }
    while (m_assigned.size() < assigned.size()) {
        PillLabel* badge = makeBadge(m_assignedArea->widget());
        badge->setObjectName(QStringLiteral("assignedCollectionBadge"));
        // The insert index equals the current badge count, which puts each new badge just before
        // the trailing stretch. With 2 badges, the new one goes in at index 2 and the stretch
        // moves to index 3.
        m_assignedRow->insertWidget(int(m_assigned.size()), badge);
        badge->show();
        m_assigned.append(badge);
    }
    // Every badge is repainted, because a reused one may still show a collection from an earlier
    // sync.
    for (qsizetype i = 0; i < assigned.size(); ++i)
        showCollectionBadge(m_assigned.at(i), assigned.at(i));
    m_assignedArea->setVisible(!assigned.isEmpty());
    m_noAssignments->setVisible(assigned.isEmpty());

    const QList<SkillCollection> all = m_extras.collectionsInNameOrder();
    const QSet<QUuid> memberOf = m_extras.entryCollectionIDs(entry);
    // New rows write membership for the entry held in m_entry at the moment of the click.
    resizeRows(m_rows, all.size(), m_assignmentRows, [this] {
        auto* row = new CollectionAssignmentRow(m_assignmentList);
        connect(row, &CollectionAssignmentRow::membershipToggled, this,
                [this](const QUuid& collectionID, bool member) {
                    // Copies the remembered entry first; with no entry, the toggle is dropped.
                    if (const std::optional<CatalogEntry> shown = m_entry)
                        m_extras.setCollectionMembership(collectionID, member, *shown);
                });
        return row;
    });
    // Row i shows collection i in name order. Its box is ticked when the entry's collection ids
    // contain that collection's id, and its count comes from SkillExtras for that collection.
    for (qsizetype i = 0; i < all.size(); ++i)
        m_rows.at(i)->display(all.at(i), memberOf.contains(all.at(i).id),
                              m_extras.collectionEntryCount(all.at(i).id));
    m_assignmentList->setVisible(!all.isEmpty());
    m_noCollections->setVisible(all.isEmpty());
    // Rechecked because the collections may have changed since the last keystroke; a name typed
    // earlier can now be a duplicate.
    showCreationState();
}

bool SkillCollectionsSection::isDuplicateName() const {
    return isDuplicateCollectionName(m_newCollectionName->text(),
                                     m_extras.skillFeatureState().collections);
}

void SkillCollectionsSection::showCreationState() {
    const bool duplicate = isDuplicateName();
    // Create needs text that is not only whitespace and that is not a duplicate. For example, "
    // " keeps it disabled.
    m_create->setEnabled(!trimmedWhitespaceAndNewlines(m_newCollectionName->text()).isEmpty() &&
                         !duplicate);
    m_duplicateMessage->setVisible(duplicate);
}

void SkillCollectionsSection::createCollection() {
    const std::optional<CatalogEntry> entry = m_entry;
    if (!entry)
        return;
    // The name is read before the field is cleared. Clearing fires textChanged, which disables
    // Create again for the empty field. The untrimmed text is what gets passed on.
    const QString name = m_newCollectionName->text();
    m_newCollectionName->clear();
    m_extras.createCollection(name, *entry);
}
