#include "ui/kit/ScreenFrame.h"

#include "ui/kit/Metrics.h"

#include <QLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds one item at the leading edge: as wide as the space allows up to its maximum width, and
// as tall as it needs at that width.
class LeadingColumnLayout : public QLayout {
public:
    explicit LeadingColumnLayout(QWidget* parent)
        : QLayout(parent) {}
    ~LeadingColumnLayout() override { delete m_item; }

    void addItem(QLayoutItem* item) override {
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override {
        return index == 0 ? std::exchange(m_item, nullptr) : nullptr;
    }

    bool hasHeightForWidth() const override { return m_item && m_item->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        const int inner = itemWidth(width - margins.left() - margins.right());
        return m_item->heightForWidth(inner) + margins.top() + margins.bottom();
    }
    QSize sizeHint() const override { return withMargins(m_item ? m_item->sizeHint() : QSize()); }
    // Only the width: the height follows from the width (the scroll area asks heightForWidth),
    // while the column's own minimum height assumes its texts wrapped at their narrowest.
    QSize minimumSize() const override {
        return withMargins(QSize(m_item ? m_item->minimumSize().width() : 0, 0));
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (!m_item)
            return;
        const QRect inner = rect.marginsRemoved(contentsMargins());
        m_item->setGeometry(
            QRect(inner.topLeft(), QSize(itemWidth(inner.width()), inner.height())));
    }

private:
    int itemWidth(int available) const {
        return std::clamp(available, m_item->minimumSize().width(),
                          std::max(m_item->minimumSize().width(), m_item->maximumSize().width()));
    }
    QSize withMargins(QSize size) const {
        const QMargins margins = contentsMargins();
        return size.grownBy(margins);
    }

    QLayoutItem* m_item = nullptr;
};

} // namespace

ScreenFrame::ScreenFrame(int maximumColumnWidth, QWidget* parent)
    : QScrollArea(parent)
    , m_column(new QWidget)
    , m_columnLayout(Layout::column(Spacing::l, m_column)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("screenContent"));
    auto* contentLayout = new LeadingColumnLayout(content);
    contentLayout->setContentsMargins(Spacing::around(Spacing::xl));
    contentLayout->addWidget(m_column);
    m_column->setObjectName(QStringLiteral("screenColumn"));
    m_column->setMaximumWidth(maximumColumnWidth);
    m_columnLayout->addStretch(1);
    setWidget(content);
    // The page scrolls by lines of text, not by pixels.
    verticalScrollBar()->setSingleStep(24);
}

void ScreenFrame::addWidget(QWidget* widget, Qt::Alignment alignment) {
    // Before the stretch that keeps the children at the top.
    m_columnLayout->insertWidget(m_columnLayout->count() - 1, widget, 0, alignment);
}
