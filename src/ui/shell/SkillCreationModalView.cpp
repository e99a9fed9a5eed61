#include "ui/shell/SkillCreationModalView.h"

#include "ui/screens/SkillCreationView.h"

#include <QVBoxLayout>

SkillCreationModalView::SkillCreationModalView(AppModel& model,
                                               SkillDraftingService& draftingService,
                                               QWidget* parent)
    : QDialog(parent)
    , m_view(new SkillCreationView(model, draftingService, this)) {
    setObjectName(QStringLiteral("skillCreationSheet"));
    setWindowTitle(QStringLiteral("Create Skill"));
    setWindowModality(Qt::WindowModal);
    // 864 to 976 wide and 560 to 656 tall, with 24 above and below.
    setMinimumSize(864, 560 + 48);
    setMaximumSize(976, 656 + 48);
    resize(928, 608 + 48);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->addWidget(m_view);
    connect(m_view, &SkillCreationView::dismissRequested, this, &SkillCreationModalView::dismiss);
}

void SkillCreationModalView::dismiss() {
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_view->resetForm();
    QDialog::done(QDialog::Rejected);
}

void SkillCreationModalView::reject() {
    m_view->cancel();
}
