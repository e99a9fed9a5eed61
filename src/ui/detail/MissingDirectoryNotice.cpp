/*
 * Builds a fixed notice with a caption saying no writable directory was found and a button. The
 * button's click is forwarded as addManagedDirectoryRequested, and whoever connects to that signal
 * handles it.
 */
#include "ui/detail/MissingDirectoryNotice.h"

#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"

#include <QPushButton>
#include <QVBoxLayout>

MissingDirectoryNotice::MissingDirectoryNotice(QWidget* parent)
    : DetailSection(Form::plain, Spacing::s, parent) {
    DataLabel* text = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    text->setText(
        QStringLiteral("No compatible writable directory was detected for this skill's tool yet."));
    rows()->addWidget(text);
    auto* add = new QPushButton(QStringLiteral("Add Managed Directory..."), body());
    add->setObjectName(QStringLiteral("addManagedDirectoryButton"));
    connect(add, &QPushButton::clicked, this,
            &MissingDirectoryNotice::addManagedDirectoryRequested);
    rows()->addWidget(add, 0, Qt::AlignLeft);
}
