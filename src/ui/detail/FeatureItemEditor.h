#pragma once

#include "library/CatalogEntry.h"
#include "library/Clock.h"
#include "model/SkillExtras.h"
#include "ui/kit/CardFrame.h"

#include <QList>
#include <QUuid>

#include <concepts>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QVBoxLayout;

// The first item of the list with the id, or none.
template <typename Item>
std::optional<Item> findFeatureItem(const QList<Item>& items, const QUuid& id) {
    for (const Item& item : items) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

// The box in which one stored item of a per-skill extras list is edited. It keeps no copy of
// the item: every draw and every write looks the item up in the model again by its id, so the
// box always shows the stored item and disappears once the item is gone. Fields are written on
// every change of their text and only set from the model when their text differs, so a user
// typing in one keeps the caret while the model republishes.
class FeatureItemEditor : public InsetBox {
    Q_OBJECT

public:
    // Points the editor at the item of the entry and shows it.
    void edit(const CatalogEntry& entry, const QUuid& itemID);
    const QUuid& itemID() const { return m_itemID; }

protected:
    FeatureItemEditor(SkillExtras& extras, int rowSpacing, QWidget* parent);

    SkillExtras& extras() const { return m_extras; }
    const std::optional<CatalogEntry>& entry() const { return m_entry; }
    QVBoxLayout* rows() const { return m_rows; }
    // Shows the item as the model has it now; false when it is no longer stored.
    virtual bool redraw() = 0;

    // Writes each change the user makes to the field's text.
    void bind(QLineEdit* field, std::function<void(const QString&)> write);
    void bind(QPlainTextEdit* editor, std::function<void(const QString&)> write);
    void bind(QTextEdit* editor, std::function<void(const QString&)> write);
    // Sets the text only when it differs, without reporting it as the user's change.
    static void showText(QLineEdit* field, const QString& text);
    static void showText(QPlainTextEdit* editor, const QString& text);
    static void showText(QTextEdit* editor, const QString& text);

private:
    SkillExtras& m_extras;
    std::optional<CatalogEntry> m_entry;
    QUuid m_itemID;
    QVBoxLayout* m_rows;
};

// Whether an edit of the kind of item stamps the item's date.
template <typename Item>
constexpr bool stampsUpdatedAt =
    std::same_as<Item, SkillExamplePrompt> || std::same_as<Item, SkillRunbookItem>;

// The item editor of one kind of item.
template <SkillFeatureListItem Item> class FeatureItemEditorOf : public FeatureItemEditor {
protected:
    // An item that keeps the date of its last edit takes it from the clock.
    FeatureItemEditorOf(SkillExtras& extras, const Clock& clock, int rowSpacing,
                        QWidget* parent) requires stampsUpdatedAt<Item>
        : FeatureItemEditor(extras, rowSpacing, parent), m_clock(&clock) {}
    FeatureItemEditorOf(SkillExtras& extras, int rowSpacing,
                        QWidget* parent) requires(!stampsUpdatedAt<Item>)
        : FeatureItemEditor(extras, rowSpacing, parent) {}

    std::optional<Item> item() const {
        return findFeatureItem(extras().items<Item>(entry()), itemID());
    }

    // Applies the change to the stored item and hands it back to the model; nothing when the
    // item is gone.
    void write(const std::function<void(Item&)>& change) {
        std::optional<Item> found = item();
        if (!found)
            return;
        change(*found);
        if constexpr (stampsUpdatedAt<Item>)
            found->updatedAt = m_clock->now();
        extras().updateItem(*found, entry());
    }

    void remove() {
        const std::optional<CatalogEntry> target = entry();
        extras().removeItem<Item>(itemID(), target);
    }

private:
    const Clock* m_clock = nullptr;
};
