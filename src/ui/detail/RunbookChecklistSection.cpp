/*
 * Edits a per-entry checklist kept in SkillExtras. RunbookChecklistSection reads the entry's items
 * on each sync and shows how many are complete. It keeps one RunbookItemEditor per item and points
 * each at the entry and an item id; the editor then fetches its item and redraws it. The title
 * field writes through the FeatureItemEditorOf base, while the check mark toggles the item as last
 * drawn. The section's Reset and Add buttons act on the entry remembered at the last sync.
 * CheckMarkButton is a painted symbol that behaves as a button.
 */
#include "ui/detail/RunbookChecklistSection.h"

#include "model/SkillExtras.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"
#include "ui/kit/SymbolIcon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kEditorRowSpacing = Spacing::s;
constexpr int kItemRowSpacing = Spacing::s;
constexpr int kCheckSize = 18;
// The date starts under the title's text: past the check mark, the gap and the field's frame.
constexpr int kDateInset = kCheckSize + kItemRowSpacing + 2;

// The completion mark: a bare symbol that acts as a button. Its symbol and tint stay readable
// as the "symbol" and "tint" properties.
class CheckMarkButton : public QAbstractButton {
public:
    explicit CheckMarkButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // Qt::TabFocus means the mark takes focus only by tabbing, so a click on it does not take
        // focus from the title field.
        setFocusPolicy(Qt::TabFocus);
    }

    // Stores the symbol name and tint as properties, which paintEvent reads back. It also sets the
    // accessible name to the action a click would take and schedules a repaint.
    void setCompleted(bool completed) {
        setProperty("symbol",
                    completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        setProperty("tint", completed ? QStringLiteral("green") : QStringLiteral("secondary"));
        setAccessibleName(completed ? QStringLiteral("Mark as not done")
                                    : QStringLiteral("Mark as done"));
        m_completed = completed;
        update();
    }

    QSize sizeHint() const override { return QSize(kCheckSize, kCheckSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Paints the stored symbol over the whole button. It is green when completed, else in the
        // secondary text colour of the current palette.
        const Theme::Tint tint = m_completed ? Theme::Tint(Theme::NamedColor::green)
                                             : Theme::Tint(Theme::ColorRole::secondary);
        SymbolIcon::paint(painter, rect(), property("symbol").toString(),
                          Theme::textColor(tint, palette()));
    }

private:
    bool m_completed = false;
};

} // namespace

RunbookItemEditor::RunbookItemEditor(SkillExtras& extras, const Clock& clock, QWidget* parent)
    : FeatureItemEditorOf(extras, clock, kEditorRowSpacing, parent)
    , m_title(new QLineEdit(this))
    , m_date(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("runbookItemEditor"));
    auto* itemRow = Layout::row(kItemRowSpacing);
    auto* check = new CheckMarkButton(this);
    m_check = check;
    check->setObjectName(QStringLiteral("runbookCheckButton"));
    itemRow->addWidget(check);
    m_title->setObjectName(QStringLiteral("runbookTitleField"));
    m_title->setPlaceholderText(QStringLiteral("Checklist item"));
    itemRow->addWidget(m_title, 1);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("removeRunbookItemButton"));
    setButtonRole(remove, ButtonRole::destructive);
    itemRow->addWidget(remove);
    rows()->addLayout(itemRow);

    m_date->setObjectName(QStringLiteral("runbookItemDate"));
    m_date->setContentsMargins(kDateInset, 0, 0, 0);
    rows()->addWidget(m_date);

    // Edits to the title go through the base's bind and write, which change the title of this
    // editor's item.
    bind(m_title, [this](const QString& text) {
        write([&](SkillRunbookItem& item) { item.title = text; });
    });
    connect(check, &QAbstractButton::clicked, this, [this] {
        // A click before the first successful redraw does nothing. The toggle receives local
        // copies of the drawn item and the entry, so a redraw during the call cannot change what
        // is passed.
        if (!m_shown)
            return;
        const SkillRunbookItem item = *m_shown;
        const std::optional<CatalogEntry> target = entry();
        this->extras().toggleRunbookItem(item, target);
    });
    connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
}

bool RunbookItemEditor::redraw() {
    // Returns false when item() yields nothing. m_shown is then empty, so the check button ignores
    // clicks.
    m_shown = item();
    if (!m_shown)
        return false;
    static_cast<CheckMarkButton*>(m_check)->setCompleted(m_shown->isCompleted);
    showText(m_title, m_shown->title);
    // A completed item shows "Completed" with its updatedAt, and an open one shows "Last edited"
    // with the same timestamp.
    m_date->setText(
        (m_shown->isCompleted ? QStringLiteral("Completed ") : QStringLiteral("Last edited ")) +
        DateText::dateAndTime(m_shown->updatedAt));
    return true;
}

RunbookChecklistSection::RunbookChecklistSection(SkillExtras& extras, const Clock& clock,
                                                 QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_extras(extras)
    , m_clock(clock)
    , m_count(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_reset(new QPushButton(QStringLiteral("Reset Checks"), body()))
    , m_empty(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    auto* header = new QHBoxLayout;
    auto* titles = Layout::column(Spacing::xs);
    titles->addWidget(makeTitle(QStringLiteral("Runbook Checklist")));
    m_count->setObjectName(QStringLiteral("runbookCompletion"));
    titles->addWidget(m_count);
    header->addLayout(titles);
    header->addStretch(1);
    m_reset->setObjectName(QStringLiteral("resetRunbookButton"));
    header->addWidget(m_reset);
    auto* add = new QPushButton(QStringLiteral("Add Item"), body());
    add->setObjectName(QStringLiteral("addRunbookItemButton"));
    header->addWidget(add);
    rows()->addLayout(header);

    DataLabel* about = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    about->setText(QStringLiteral("Keep a lightweight verification loop next to the skill so you "
                                  "can reuse the same review steps every time."));
    rows()->addWidget(about);

    m_list = addList();
    m_empty->setObjectName(QStringLiteral("noRunbookItems"));
    m_empty->setText(QStringLiteral("No checklist items yet. Add one for the steps you want to "
                                    "verify before you trust or share this skill."));
    rows()->addWidget(m_empty);

    connect(m_reset, &QPushButton::clicked, this, [this] {
        // A local copy is passed because a model change can reach syncWidgets, which reassigns
        // m_entry while the call still runs. Before any sync, the empty optional is passed as is.
        const std::optional<CatalogEntry> entry = m_entry;
        m_extras.resetRunbook(entry);
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const std::optional<CatalogEntry> entry = m_entry;
        m_extras.addItem<SkillRunbookItem>(entry);
    });
}

void RunbookChecklistSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_entry = entry;
    const QList<SkillRunbookItem> items = m_extras.items<SkillRunbookItem>(entry);
    // For example, 2 completed of 5 items reads "2 of 5 complete" and enables Reset. With none
    // completed, Reset is disabled. With no items, the count is hidden and the empty message is
    // shown.
    const auto completed =
        std::count_if(items.cbegin(), items.cend(),
                      [](const SkillRunbookItem& item) { return item.isCompleted; });
    m_count->setVisible(!items.isEmpty());
    m_count->setText(QString::number(completed) + QStringLiteral(" of ") +
                     QString::number(items.size()) + QStringLiteral(" complete"));
    m_reset->setEnabled(completed > 0);
    m_empty->setVisible(items.isEmpty());
    m_list->parentWidget()->setVisible(!items.isEmpty());
    // Rows are kept and reused, and on every sync each editor is re-pointed at the item in its
    // position by id.
    resizeRows(m_editors, items.size(), m_list,
               [this] { return new RunbookItemEditor(m_extras, m_clock, m_list->parentWidget()); });
    for (qsizetype i = 0; i < items.size(); ++i)
        m_editors.at(i)->edit(entry, items.at(i).id);
}
