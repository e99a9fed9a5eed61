/*
 * Shows the selected entry's references to other skills, with one editor per reference, and adds
 * new references. Each DependencyEditor hands slug, kind and notes edits to its base's write. Its
 * redraw repaints the fields from the stored item and names the catalog entry the slug matches.
 * The section's sync re-reads the items from SkillExtras, shows either the list or the empty note,
 * and points each reused editor at an item by its id.
 */
#include "ui/detail/SkillDependenciesSection.h"

#include "model/SkillCatalog.h"
#include "model/SkillExtras.h"
#include "ui/detail/GrowingTextField.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kEditorRowSpacing = Spacing::m;

} // namespace

// Each enum value has a case; a value outside the enum falls through to an empty label.
QString dependencyKindLabel(SkillDependencyKind kind) {
    switch (kind) {
    case SkillDependencyKind::requires_:
        return QStringLiteral("Requires");
    case SkillDependencyKind::suggests:
        return QStringLiteral("Suggests");
    case SkillDependencyKind::delegatesTo:
        return QStringLiteral("Delegates To");
    }
    return {};
}

DependencyEditor::DependencyEditor(SkillExtras& extras, const SkillCatalog& catalog,
                                   QWidget* parent)
    : FeatureItemEditorOf(extras, kEditorRowSpacing, parent)
    , m_catalog(catalog)
    , m_slug(new QLineEdit(this))
    , m_kind(new QComboBox(this))
    , m_notes(new GrowingTextField(this))
    , m_match(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("dependencyEditor"));
    auto* firstRow = Layout::row(Spacing::m);
    m_slug->setObjectName(QStringLiteral("dependencySlugField"));
    m_slug->setPlaceholderText(QStringLiteral("Skill slug"));
    firstRow->addWidget(m_slug, 1);
    m_kind->setObjectName(QStringLiteral("dependencyKindPicker"));
    m_kind->setAccessibleName(QStringLiteral("Kind"));
    // Each item carries the kind as int data, so picker positions need not follow the enum order.
    // The activated handler and redraw both map between kinds and items through that data.
    for (SkillDependencyKind kind : enumValues<SkillDependencyKind>())
        m_kind->addItem(dependencyKindLabel(kind), QVariant::fromValue(int(kind)));
    firstRow->addWidget(m_kind);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("removeDependencyButton"));
    setButtonRole(remove, ButtonRole::destructive);
    firstRow->addWidget(remove);
    rows()->addLayout(firstRow);

    m_notes->setObjectName(QStringLiteral("dependencyNotesField"));
    m_notes->setPlaceholderText(QStringLiteral("Notes"));
    rows()->addWidget(m_notes);

    m_match->setObjectName(QStringLiteral("dependencyMatch"));
    rows()->addWidget(m_match);

    bind(m_slug, [this](const QString& text) {
        write([&](SkillDependency& dependency) { dependency.slug = text; });
    });
    bind(m_notes, [this](const QString& text) {
        write([&](SkillDependency& dependency) { dependency.notes = text; });
    });
    // activated fires only on the user's choice, not on setCurrentIndex, so redraw selecting a
    // kind never writes back.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        const auto kind = SkillDependencyKind(m_kind->itemData(index).toInt());
        write([&](SkillDependency& dependency) { dependency.kind = kind; });
    });
    connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
}

std::optional<CatalogEntry> DependencyEditor::matchedEntry() const {
    const std::optional<SkillDependency> dependency = item();
    if (!dependency)
        return std::nullopt;
    // Trimmed before matching, so " foo " matches the slug "foo"; a blank slug matches nothing.
    // The comparison is exact and case-sensitive.
    const QString slug = dependency->slug.trimmed();
    if (slug.isEmpty())
        return std::nullopt;
    for (const CatalogEntry& candidate : m_catalog.catalogEntries()) {
        // Skips the entry being edited. Otherwise the first entry in catalog order whose slug
        // matches wins.
        if (entry() && candidate.id == entry()->id)
            continue;
        if (candidate.slug() == slug)
            return candidate;
    }
    return std::nullopt;
}

bool DependencyEditor::redraw() {
    const std::optional<SkillDependency> dependency = item();
    if (!dependency)
        return false;
    showText(m_slug, dependency->slug);
    // findData gives -1 when no item carries the stored kind, which leaves the picker with no
    // selection. The index is set only when it differs, and the set is blocked so it triggers no
    // signals.
    const int kindIndex = m_kind->findData(QVariant::fromValue(int(dependency->kind)));
    if (m_kind->currentIndex() != kindIndex) {
        const QSignalBlocker blocker(m_kind);
        m_kind->setCurrentIndex(kindIndex);
    }
    showText(m_notes, dependency->notes);
    const std::optional<CatalogEntry> match = matchedEntry();
    // Names the match and its source when there is one; otherwise shows the guidance text.
    m_match->setText(match ? QStringLiteral("Matches ") + match->displayName() +
                                 QStringLiteral(" from ") + match->sourceLabel() + u'.'
                           : QStringLiteral("Enter the slug of a related skill you want this one "
                                            "to require, suggest, or delegate to."));
    // Reached only when the item exists; without it, the method returns false and leaves the
    // fields as they were.
    return true;
}

SkillDependenciesSection::SkillDependenciesSection(SkillExtras& extras, const SkillCatalog& catalog,
                                                   QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_extras(extras)
    , m_catalog(catalog)
    , m_empty(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    auto* header = new QHBoxLayout;
    header->addWidget(makeTitle(QStringLiteral("Skill Dependencies")));
    header->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("Add Dependency"), body());
    add->setObjectName(QStringLiteral("addDependencyButton"));
    header->addWidget(add);
    rows()->addLayout(header);

    DataLabel* about = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    about->setText(QStringLiteral("Reference adjacent skills instead of duplicating instructions. "
                                  "These links stay local and help you compose larger agent "
                                  "workflows from narrower helpers."));
    rows()->addWidget(about);

    m_list = addList();
    m_empty->setObjectName(QStringLiteral("noDependencies"));
    m_empty->setText(QStringLiteral("No dependency references yet."));
    rows()->addWidget(m_empty);

    // Passes whatever m_entry holds at the time of the click, which is nullopt before the first
    // sync.
    connect(add, &QPushButton::clicked, this, [this] {
        const std::optional<CatalogEntry> entry = m_entry;
        m_extras.addItem<SkillDependency>(entry);
    });
}

void SkillDependenciesSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_entry = entry;
    const QList<SkillDependency> dependencies = m_extras.items<SkillDependency>(entry);
    m_empty->setVisible(dependencies.isEmpty());
    // The list's container widget is hidden, not the layout, so the empty note takes the list's
    // place.
    m_list->parentWidget()->setVisible(!dependencies.isEmpty());
    resizeRows(m_editors, dependencies.size(), m_list, [this] {
        return new DependencyEditor(m_extras, m_catalog, m_list->parentWidget());
    });
    // Editor i is pointed at item i by id together with the entry, so each editor looks its item
    // up again by that id.
    for (qsizetype i = 0; i < dependencies.size(); ++i)
        m_editors.at(i)->edit(entry, dependencies.at(i).id);
}
