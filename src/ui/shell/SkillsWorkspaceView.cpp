/*
 * Builds the Skills screen as a two-page stack. Page 0 is an indeterminate progress bar; page 1 is
 * a header above a split view that holds the catalog and the detail column. The header mirrors the
 * SkillCatalog's sort order, filter and selected collection into its pickers and subtitle, and
 * writes the user's picks back to the catalog. Each signal it watches reruns the same
 * refreshFromModel. The workspace leaves the loading page once the model reports a finished first
 * refresh, or a published catalog with entries, and never returns to it.
 */
#include "ui/shell/SkillsWorkspaceView.h"

#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillExtras.h"
#include "ui/detail/DetailView.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/SeparatorLine.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"
#include "ui/shell/CatalogView.h"
#include "ui/shell/SkillsSplitView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A value the switch does not name falls through to an empty label.
QString sortLabel(CatalogSortOrder order) {
    switch (order) {
    case CatalogSortOrder::mostRecent:
        return QStringLiteral("Most recent");
    case CatalogSortOrder::oldest:
        return QStringLiteral("Oldest");
    case CatalogSortOrder::alphabeticalAscending:
        return QStringLiteral("A→Z");
    case CatalogSortOrder::alphabeticalDescending:
        return QStringLiteral("Z→A");
    }
    return {};
}

// Same scheme as sortLabel, for the status picker; an unnamed value gives an empty label.
QString filterLabel(CatalogFilter filter) {
    switch (filter) {
    case CatalogFilter::all:
        return QStringLiteral("All");
    case CatalogFilter::localOnly:
        return QStringLiteral("Local");
    case CatalogFilter::synced:
        return QStringLiteral("Synced");
    case CatalogFilter::remoteOnly:
        return QStringLiteral("Remote");
    case CatalogFilter::updateAvailable:
        return QStringLiteral("Updates");
    case CatalogFilter::conflict:
        return QStringLiteral("Conflict");
    }
    return {};
}

// Shows `value` in the picker without writing it back to the model.
void showPicked(QComboBox* picker, int value) {
    // Blocking signals keeps currentIndexChanged from firing, so a refresh never writes the value
    // it just read back into the catalog. If findData finds no item, the index is -1 and the
    // picker shows no selection.
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(picker->findData(value));
}

// Setting the picker as the label's buddy ties the label to it, so the label's focus shortcut
// moves focus to the picker.
QWidget* pickerWithLabel(const QString& title, QComboBox* picker, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = Layout::row(Spacing::s, box);
    auto* label = new QLabel(title, box);
    label->setBuddy(picker);
    layout->addWidget(label);
    layout->addWidget(picker);
    return box;
}

} // namespace

// A selected collection wins over the counts. With no collection, equal counts give the library
// sentence, which includes 0 of 0 and a filter that matches everything. For example, 12 and 40
// give "12 of 40 indexed skills match the current filters."
QString skillsSubtitle(const std::optional<QString>& selectedCollectionName, int filtered,
                       int total) {
    if (selectedCollectionName)
        return QStringLiteral("Showing skills in ") + *selectedCollectionName + u'.';
    if (filtered == total)
        return QStringLiteral(
            "Your indexed skill library across local directories and enabled sources.");
    return QStringLiteral("%1 of %2 indexed skills match the current filters.")
        .arg(filtered)
        .arg(total);
}

SkillsWorkspaceHeader::SkillsWorkspaceHeader(AppModel& model, SkillCatalog& skillCatalog,
                                             SkillExtras& extras, const CatalogView& catalog,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_skillCatalog(skillCatalog)
    , m_extras(extras)
    , m_catalog(catalog)
    , m_subtitle(new DataLabel(this))
    , m_sortPicker(new QComboBox(this))
    , m_statusPicker(new QComboBox(this))
    , m_createSkill(new QPushButton(QStringLiteral("Create Skill"), this)) {
    setObjectName(QStringLiteral("skillsWorkspaceHeader"));
    auto* layout = Layout::row(Spacing::l, this, Spacing::around(Spacing::xl, Spacing::s));

    auto* titles = Layout::column(Spacing::xxs);
    auto* title = new QLabel(QStringLiteral("Skills"), this);
    title->setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    titles->addWidget(title);
    m_subtitle->setObjectName(QStringLiteral("skillsSubtitle"));
    m_subtitle->setFont(Theme::font(Theme::TextStyle::subheadline));
    setTextTone(m_subtitle, TextTone::secondary);
    m_subtitle->setElideMode(Qt::ElideRight);
    titles->addWidget(m_subtitle);
    layout->addLayout(titles, 1);
    layout->addSpacing(Spacing::xs);

    m_sortPicker->setObjectName(QStringLiteral("sortPicker"));
    m_sortPicker->setMinimumWidth(148);
    // Each item carries the enum's int value as its data, so lookups go through findData and a
    // cast back, not through item positions.
    for (CatalogSortOrder order : enumValues<CatalogSortOrder>())
        m_sortPicker->addItem(sortLabel(order), int(order));
    m_statusPicker->setObjectName(QStringLiteral("statusPicker"));
    m_statusPicker->setMinimumWidth(110);
    for (CatalogFilter filter : enumValues<CatalogFilter>())
        m_statusPicker->addItem(filterLabel(filter), int(filter));
    layout->addWidget(pickerWithLabel(QStringLiteral("Sort"), m_sortPicker, this));
    layout->addWidget(pickerWithLabel(QStringLiteral("Status"), m_statusPicker, this));
    m_createSkill->setObjectName(QStringLiteral("createSkillButton"));
    setButtonRole(m_createSkill, ButtonRole::prominent);
    layout->addWidget(m_createSkill);

    // A pick only writes to the catalog. The catalog's change signal then comes back through
    // refreshFromModel, where the blocker stops a second write.
    connect(m_sortPicker, &QComboBox::currentIndexChanged, this, [this] {
        m_skillCatalog.setSortOrder(CatalogSortOrder(m_sortPicker->currentData().toInt()));
    });
    connect(m_statusPicker, &QComboBox::currentIndexChanged, this, [this] {
        m_skillCatalog.setFilter(CatalogFilter(m_statusPicker->currentData().toInt()));
    });
    // The button only raises the model's flag; it opens nothing itself.
    connect(m_createSkill, &QPushButton::clicked, this,
            [this] { m_model.setShowingSkillCreationModal(true); });

    // Each source below feeds part of the header. Sort, filter and collection changes feed the
    // pickers and subtitle, experiment overrides feed the button's visibility, feature state feeds
    // the selected collection, and entriesShown feeds the filtered count.
    for (auto changed : {&SkillCatalog::sortOrderChanged, &SkillCatalog::filterChanged,
                         &SkillCatalog::selectedCollectionIDChanged})
        connect(&m_skillCatalog, changed, this, &SkillsWorkspaceHeader::refreshFromModel);
    connect(&m_model, &AppModel::experimentOverridesChanged, this,
            &SkillsWorkspaceHeader::refreshFromModel);
    connect(&m_extras, &SkillExtras::skillFeatureStateChanged, this,
            &SkillsWorkspaceHeader::refreshFromModel);
    connect(&m_catalog, &CatalogView::entriesShown, this, &SkillsWorkspaceHeader::refreshFromModel);
    // Syncs the widgets with the current state before any signal arrives.
    refreshFromModel();
}

void SkillsWorkspaceHeader::refreshFromModel() {
    showPicked(m_sortPicker, int(m_skillCatalog.sortOrder()));
    showPicked(m_statusPicker, int(m_skillCatalog.filter()));
    m_createSkill->setVisible(m_model.isExperimentEnabled(ExperimentFlag::skillDraftingAssistant));
    const std::optional<SkillCollection> collection = m_extras.selectedCollection();
    // The filtered count comes from what the catalog view shows. The total comes from all of the
    // SkillCatalog's entries, so the two differ whenever the filters hide some.
    m_subtitle->setText(skillsSubtitle(collection ? std::optional(collection->name) : std::nullopt,
                                       m_catalog.filteredCount(),
                                       int(m_skillCatalog.catalogEntries().size())));
}

void SkillsWorkspaceHeader::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::color(Theme::ColorRole::windowBackground, palette()));
}

SkillsWorkspaceView::SkillsWorkspaceView(AppModel& model, QSettings& sceneStorage, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(new QStackedWidget(this))
    , m_catalog(new CatalogView(model, model.catalog(), model.extras(), model.installs(),
                                model.gitHub(), model.workspaceSession())) {
    setObjectName(QStringLiteral("skillsWorkspace"));
    auto* layout = Layout::column(Spacing::none, this);
    layout->addWidget(m_pages);

    auto* loading = new QWidget(m_pages);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* progress = new QProgressBar(loading);
    progress->setObjectName(QStringLiteral("initialRefreshProgress"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(180);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    // The loading page is index 0 and the ready page is index 1; refreshFromModel relies on this
    // order.
    m_pages->addWidget(loading);

    auto* ready = new QWidget(m_pages);
    ready->setObjectName(QStringLiteral("skillsReadyPage"));
    auto* readyLayout = Layout::column(Spacing::none, ready);
    readyLayout->addWidget(
        new SkillsWorkspaceHeader(model, model.catalog(), model.extras(), *m_catalog, ready));
    readyLayout->addWidget(new SeparatorLine(Qt::Horizontal, ready));
    // The split view reads its starting catalog width from sceneStorage and stores dragged widths
    // there.
    m_splitView = new SkillsSplitView(m_catalog, new DetailView(model), sceneStorage, ready);
    readyLayout->addWidget(m_splitView, 1);
    m_pages->addWidget(ready);

    // Any of these three changes can make the workspace ready, so each reruns the check.
    connect(&m_model, &AppModel::hasPublishedCatalogChanged, this,
            &SkillsWorkspaceView::refreshFromModel);
    connect(&m_model, &AppModel::hasCompletedInitialRefreshChanged, this,
            &SkillsWorkspaceView::refreshFromModel);
    connect(&m_model.catalog(), &SkillCatalog::catalogEntriesChanged, this,
            &SkillsWorkspaceView::refreshFromModel);
    refreshFromModel();
}

void SkillsWorkspaceView::refreshFromModel() {
    // The user's own skills show as soon as the first refresh has published them, while the
    // sources still fetch (their cards say so). A catalog still empty then waits for the
    // sources, which may fill it, rather than claim there are no skills. Once shown, it stays.
    const bool ready =
        m_pages->currentIndex() == 1 || m_model.hasCompletedInitialRefresh() ||
        (m_model.hasPublishedCatalog() && !m_model.catalog().catalogEntries().isEmpty());
    // A published but empty catalog keeps page 0 before the first refresh ends. Once
    // hasCompletedInitialRefresh turns true, page 1 shows even with no entries, and the
    // currentIndex() test keeps it there afterwards.
    m_pages->setCurrentIndex(ready ? 1 : 0);
}
