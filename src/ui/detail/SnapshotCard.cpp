/*
 * Shows one saved snapshot and turns its two buttons into requests that carry the snapshot's id.
 * The constructor builds a header with the name and date beside Restore and Remove, then the
 * description, then a monospaced preview of the body in a nested inset box. display fills these
 * from a SkillSnapshot and records its id, which both buttons emit when clicked.
 */
#include "ui/detail/SnapshotCard.h"

#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The body preview keeps to at most this many lines.
constexpr int kPreviewLines = 4;

} // namespace

SnapshotCard::SnapshotCard(QWidget* parent)
    : InsetBox(Radius::large, parent)
    , m_name(makeTextLabel(Theme::TextStyle::caption, TextTone::primary, this, QFont::DemiBold))
    , m_createdAt(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this))
    , m_description(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("snapshotCard"));
    auto* layout = Layout::column(Spacing::s, this, Spacing::around(Spacing::m));

    // The titles column takes the stretch, which pushes both buttons to the right edge and to the
    // top of the header.
    auto* header = new QHBoxLayout;
    auto* titles = Layout::column(Spacing::xxs);
    m_name->setObjectName(QStringLiteral("snapshotName"));
    titles->addWidget(m_name);
    m_createdAt->setObjectName(QStringLiteral("snapshotDate"));
    titles->addWidget(m_createdAt);
    header->addLayout(titles, 1);
    auto* restore = new QPushButton(QStringLiteral("Restore"), this);
    restore->setObjectName(QStringLiteral("restoreSnapshotButton"));
    header->addWidget(restore, 0, Qt::AlignTop);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("removeSnapshotButton"));
    setButtonRole(remove, ButtonRole::destructive);
    header->addWidget(remove, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_description->setObjectName(QStringLiteral("snapshotDescription"));
    layout->addWidget(m_description);

    auto* preview = new InsetBox(Radius::small, this);
    preview->setObjectName(QStringLiteral("snapshotPreview"));
    auto* previewLayout = Layout::column(Spacing::none, preview, Spacing::around(Spacing::m));
    m_body = new DataLabel(preview);
    m_body->setObjectName(QStringLiteral("snapshotBody"));
    m_body->setFont(Theme::monospacedFont(Theme::TextStyle::caption));
    m_body->setMaximumLineCount(kPreviewLines);
    previewLayout->addWidget(m_body);
    layout->addWidget(preview);

    // The lambdas read m_snapshotID when clicked, not when connected, so a card reused for another
    // snapshot emits the id from its latest display call.
    connect(restore, &QPushButton::clicked, this,
            [this] { Q_EMIT restoreRequested(m_snapshotID); });
    connect(remove, &QPushButton::clicked, this, [this] { Q_EMIT removeRequested(m_snapshotID); });
}

void SnapshotCard::display(const SkillSnapshot& snapshot) {
    m_snapshotID = snapshot.id;
    m_name->setText(snapshot.name);
    m_createdAt->setText(DateText::dateAndTime(snapshot.createdAt));
    m_description->setText(snapshot.description);
    // An empty description hides its label, so no blank line sits between the header and the
    // preview.
    m_description->setVisible(!snapshot.description.isEmpty());
    m_body->setText(snapshot.body);
}
