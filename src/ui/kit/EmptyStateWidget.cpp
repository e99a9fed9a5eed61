/*
 * Builds a centred empty-state column: a 40-pixel symbol, a bold wrapping title, a description in
 * the secondary tone, and a row of buttons. Stretches above and below the group keep it in the
 * vertical middle. setContent replaces all three contents at once, and the getters read back the
 * symbol name and the labels' whole texts. Each added button becomes a child of the row, in call
 * order.
 */
#include "ui/kit/EmptyStateWidget.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/FitRow.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

#include <QPushButton>
#include <QVBoxLayout>

EmptyStateWidget::EmptyStateWidget(QWidget* parent)
    : QWidget(parent)
    , m_symbol(new SymbolView(QString(), 40, this))
    , m_title(new DataLabel(this))
    , m_description(new DataLabel(this))
    , m_buttons(new FitRow(Spacing::m, this)) {
    auto* layout = Layout::column(Spacing::none, this, Spacing::around(Spacing::xl));
    // Equal stretches at both ends centre the group vertically, and the fixed spacings set the
    // gaps between its parts.
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(Spacing::m);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setFont(Theme::font(Theme::TextStyle::title3, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    // Only word wrap is set, with no elide mode or line limit, so the label shows its whole text.
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addSpacing(Spacing::xs);
    m_description->setObjectName(QStringLiteral("emptyStateDescription"));
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    setTextTone(m_description, TextTone::secondary);
    layout->addWidget(m_description);
    layout->addSpacing(Spacing::l);
    m_buttons->setObjectName(QStringLiteral("emptyStateButtons"));
    layout->addWidget(m_buttons, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void EmptyStateWidget::setContent(const QString& symbol, const QString& title,
                                  const QString& description) {
    m_symbol->setSymbol(symbol);
    m_title->setText(title);
    m_description->setText(description);
}

QString EmptyStateWidget::symbol() const {
    return m_symbol->symbol();
}

QString EmptyStateWidget::title() const {
    // fullText is the text as given, even while a label shows a shortened form.
    return m_title->fullText();
}

QString EmptyStateWidget::description() const {
    return m_description->fullText();
}

QPushButton* EmptyStateWidget::addButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text, m_buttons);
    button->setObjectName(objectName);
    m_buttons->addWidget(button);
    return button;
}
