#include "ui/shell/SkillCreationModalView.h"

#include "ui/kit/EmptyStateWidget.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

SkillCreationModalView::SkillCreationModalView(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("skillCreationSheet"));
    setWindowTitle(QStringLiteral("Create Skill"));
    setWindowModality(Qt::WindowModal);
    // 864 to 976 wide and 560 to 656 tall, with 24 above and below.
    setMinimumSize(864, 560 + 48);
    setMaximumSize(976, 656 + 48);
    resize(928, 608 + 48);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // The creation window comes with its own screen; until then the sheet says what it is for.
    auto* content = new EmptyStateWidget(this);
    content->setContent(QStringLiteral("sparkles"), QStringLiteral("Create Skill"),
                        QStringLiteral("Describe a skill in plain language and Codex drafts it "
                                       "for you to review and save."));
    layout->addWidget(content, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
