#include "ui/detail/DetailSection.h"

#include "ui/kit/CardFrame.h"
#include "ui/kit/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kCardPadding = 18;

} // namespace

DetailSection::DetailSection(Form form, int rowSpacing, QWidget* parent)
    : QWidget(parent) {
    if (form == Form::card) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* card = new CardFrame(this);
        card->setFill(Theme::ColorRole::controlBackground);
        card->setRadius(16);
        outer->addWidget(card);
        m_body = card;
        m_rows = new QVBoxLayout(card);
        m_rows->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    } else {
        m_body = this;
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, 0, 0);
    }
    m_rows->setSpacing(rowSpacing);
}

QBoxLayout* DetailSection::addList() {
    auto* list = new QWidget(m_body);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_rows->spacing());
    m_rows->addWidget(list);
    return layout;
}

QLabel* DetailSection::makeTitle(const QString& text) {
    auto* title = new QLabel(text, m_body);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    return title;
}
