/*
 * Builds and fills the card for one skill root. The constructor lays out the widgets once, and
 * display() copies the root into m_root and sets every text and visibility from it. status() picks
 * the pill label, tint and sentence from the root's flags, and display() uses that single result
 * for both the pill and the sentence. Remove hands the stored root to SkillInstalls, and Turn On
 * runs the installs' turn-on task through runModelTask with the app model. Both buttons act on
 * whatever root display() last stored.
 */
#include "ui/screens/RootCard.h"

#include "installs/ManagedInstallDirectories.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/LabelValuePill.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/SelectableText.h"
#include "ui/kit/TextTone.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Checks in order, so a root that is not writable is discover-only whatever its detection. A
// writable root added by hand is managed, and only a writable auto-detected root reaches the last
// case. For example, isWritable false with isAutoDetected false still yields Discover Only.
RootCard::Status RootCard::status(const SkillRoot& root) {
    if (!root.isWritable) {
        return {QStringLiteral("Discover Only"), Theme::ColorRole::secondary,
                QStringLiteral("This directory is indexed for discovery, but Vesk should not "
                               "treat it as a managed install target.")};
    }
    if (!root.isAutoDetected) {
        return {QStringLiteral("Managed Directory"), Theme::NamedColor::green,
                QStringLiteral("Vesk can safely install into and edit this user-managed "
                               "directory.")};
    }
    return {QStringLiteral("Detected Writable"), Theme::ColorRole::secondary,
            QStringLiteral("This directory was discovered automatically and is writable, but it "
                           "was not added as an explicit managed target.")};
}

namespace {

// Every caption starts with the caption font, secondary tone and word wrap; the constructor
// recolours the off note and the scan error afterwards.
DataLabel* captionLabel(const QString& objectName, QWidget* parent) {
    auto* label = new DataLabel(parent);
    label->setObjectName(objectName);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    setTextTone(label, TextTone::secondary);
    label->setWordWrap(true);
    return label;
}

} // namespace

RootCard::RootCard(AppModel& model, SkillCatalog& catalog, SkillInstalls& installs, QWidget* parent)
    : ScreenCard(true, Spacing::m, parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_installs(installs)
    , m_name(new DataLabel(this))
    , m_path(new SelectableText(this))
    , m_statusPill(new PillLabel(this))
    , m_typePill(new LabelValuePill(QStringLiteral("Type"), this))
    , m_skillsPill(new LabelValuePill(QStringLiteral("Skills"), this))
    , m_origin(captionLabel(QStringLiteral("rootOrigin"), this))
    , m_statusText(captionLabel(QStringLiteral("rootStatusText"), this))
    , m_note(captionLabel(QStringLiteral("rootNote"), this))
    , m_offNote(captionLabel(QStringLiteral("rootOffNote"), this))
    , m_scanError(captionLabel(QStringLiteral("rootScanError"), this))
    , m_scanned(captionLabel(QStringLiteral("rootScanned"), this))
    , m_remove(new QPushButton(QStringLiteral("Remove"), this))
    , m_turnOn(new QPushButton(QStringLiteral("Turn On"), this)) {
    setObjectName(QStringLiteral("rootCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* header = Layout::row(Spacing::m);
    auto* titles = Layout::column(Spacing::xs);
    m_name->setObjectName(QStringLiteral("rootName"));
    m_name->setFont(Theme::font(Theme::TextStyle::headline));
    m_name->setWordWrap(true);
    titles->addWidget(m_name);
    m_path->setObjectName(QStringLiteral("rootPath"));
    m_path->setFont(Theme::monospacedFont(Theme::TextStyle::caption));
    m_path->setMaximumLineCount(2);
    setTextTone(m_path, TextTone::secondary);
    titles->addWidget(m_path);
    header->addLayout(titles, 1);
    m_statusPill->setObjectName(QStringLiteral("rootStatusPill"));
    m_statusPill->setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    m_statusPill->setPadding(QSize(8, 5));
    header->addWidget(m_statusPill, 0, Qt::AlignTop);
    contentLayout()->addLayout(header);

    auto* pills = Layout::row(Spacing::s);
    m_typePill->setObjectName(QStringLiteral("rootTypePill"));
    m_skillsPill->setObjectName(QStringLiteral("rootSkillsPill"));
    pills->addWidget(m_typePill);
    pills->addWidget(m_skillsPill);
    pills->addStretch(1);
    contentLayout()->addLayout(pills);

    contentLayout()->addWidget(m_origin);
    contentLayout()->addWidget(m_statusText);
    contentLayout()->addWidget(m_note);
    m_offNote->setText(QStringLiteral("Turned off: Vesk no longer scans this directory."));
    setTextTone(m_offNote, TextTone::orange);
    contentLayout()->addWidget(m_offNote);
    setTextTone(m_scanError, TextTone::red);
    contentLayout()->addWidget(m_scanError);
    m_scanned->setFont(Theme::font(Theme::TextStyle::caption2));
    contentLayout()->addWidget(m_scanned);

    m_remove->setObjectName(QStringLiteral("removeRootButton"));
    m_remove->setFont(Theme::font(Theme::TextStyle::callout));
    setButtonRole(m_remove, ButtonRole::destructive);
    contentLayout()->addWidget(m_remove, 0, Qt::AlignLeft);
    // Removal receives the whole stored root, while turning on needs only its id.
    connect(m_remove, &QPushButton::clicked, this,
            [this] { m_installs.requestRemoveRoot(m_root); });
    m_turnOn->setObjectName(QStringLiteral("turnOnRootButton"));
    m_turnOn->setFont(Theme::font(Theme::TextStyle::callout));
    contentLayout()->addWidget(m_turnOn, 0, Qt::AlignLeft);
    connect(m_turnOn, &QPushButton::clicked, this,
            [this] { runModelTask(m_model, m_installs.turnOnRoot(m_root.id)); });
}

void RootCard::display(const SkillRoot& root, const QDateTime& now) {
    m_root = root;
    m_name->setText(root.name);
    m_path->setText(root.path);
    // Computed once, so the pill and the sentence below always come from the same case.
    const Status shown = status(root);
    m_statusPill->setPill(shown.label, shown.tint, TintOpacity::badge);
    m_typePill->setValue(rootKindDisplayName(root.kind));
    // The count is read from the catalog only when display() runs, so it changes on screen only at
    // the next display().
    m_skillsPill->setValue(QString::number(m_catalog.skillCountInRoot(root.id)));
    m_origin->setText(root.isAutoDetected ? QStringLiteral("Auto-detected")
                                          : QStringLiteral("Manual"));
    m_statusText->setText(shown.sentence);
    // A missing note and an empty note both hide the line.
    const QString note = root.note.value_or(QString());
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    m_offNote->setVisible(!root.enabled);
    // A failed scan says why, in place of when it ran.
    m_scanError->setText(root.scanError.value_or(QString()));
    m_scanError->setVisible(root.scanError.has_value());
    m_scanned->setText(root.lastScannedAt ? QStringLiteral("Scanned ") +
                                                DateText::relative(*root.lastScannedAt, now)
                                          : QString());
    // A scan error hides the scan time even when one is recorded; with no recorded time, neither
    // line of the scan time shows.
    m_scanned->setVisible(!root.scanError && root.lastScannedAt);
    // Discovery brings a found directory back, so it is never removed; one that is off can be
    // turned on again.
    m_remove->setVisible(!root.isAutoDetected);
    // A manual root offers Remove, and an auto-detected root that is off offers Turn On. An
    // auto-detected root that is on offers neither button.
    m_turnOn->setVisible(root.isAutoDetected && !root.enabled);
}
