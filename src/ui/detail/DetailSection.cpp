/*
 * Builds the section's frame and passes each sync through a counter to the subclass's syncWidgets.
 * In card form a zero-margin layout holds a CardFrame, and the rows sit inside it with Spacing::l
 * around them; in plain form the rows sit on the section itself. Titles and list widgets are
 * parented to the body, so they share the rows' background.
 */
#include "ui/detail/DetailSection.h"

#include "ui/kit/CardFrame.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

DetailSection::DetailSection(Form form, int rowSpacing, QWidget* parent)
    : QWidget(parent) {
    if (form == Form::card) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* card = new CardFrame(this);
        card->setFill(Theme::ColorRole::controlBackground);
        card->setRadius(Radius::large);
        outer->addWidget(card);
        m_body = card;
        m_rows = Layout::column(rowSpacing, card, Spacing::around(Spacing::l));
    } else {
        m_body = this;
        m_rows = Layout::column(rowSpacing, this);
    }
}

void DetailSection::sync(const SelectedSkill& selected) {
    // The count rises on every call, even when syncWidgets changes nothing, so it counts calls
    // rather than work.
    ++m_syncCount;
    syncWidgets(selected);
}

QBoxLayout* DetailSection::addList() {
    auto* list = new QWidget(m_body);
    auto* layout = Layout::column(m_rows->spacing(), list);
    m_rows->addWidget(list);
    return layout;
}

QLabel* DetailSection::makeTitle(const QString& text) {
    auto* title = new QLabel(text, m_body);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    return title;
}
