/*
 * Hosts a SkillCreationView in a window-modal dialog kept within fixed size bounds, and sends
 * every close through that view. Escape and the close button go to the view's cancel. The view's
 * dismissRequested signal reaches dismiss(), which resets the form and ends the dialog once.
 */
#include "ui/shell/SkillCreationModalView.h"

#include "ui/kit/Metrics.h"
#include "ui/screens/SkillCreationView.h"

#include <QVBoxLayout>

SkillCreationModalView::SkillCreationModalView(AppModel& model, SkillCatalog& catalog,
                                               SkillEditor& editor,
                                               SkillDraftingService& draftingService,
                                               QWidget* parent)
    : QDialog(parent)
    , m_view(new SkillCreationView(model, catalog, editor, draftingService, this)) {
    setObjectName(QStringLiteral("skillCreationSheet"));
    setWindowTitle(QStringLiteral("Create Skill"));
    setWindowModality(Qt::WindowModal);
    // 864 to 976 wide and 560 to 656 tall, with a margin above and below.
    setMinimumSize(864, 560 + 2 * Spacing::xl);
    setMaximumSize(976, 656 + 2 * Spacing::xl);
    resize(928, 608 + 2 * Spacing::xl);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::around(Spacing::none, Spacing::xl));
    layout->addWidget(m_view);
    connect(m_view, &SkillCreationView::dismissRequested, this, &SkillCreationModalView::dismiss);
}

// Only the first call acts: m_dismissed is never cleared here, so any later dismissRequested or
// direct call on this dialog returns at once, and the form is reset and done() called a single
// time.
void SkillCreationModalView::dismiss() {
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_view->resetForm();
    QDialog::done(QDialog::Rejected);
}

// This does not close the dialog itself. It hands the close to the view, and the dialog ends only
// if the view then emits dismissRequested, which leads to dismiss().
void SkillCreationModalView::reject() {
    m_view->cancel();
}
