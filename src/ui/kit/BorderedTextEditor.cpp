#include "ui/kit/BorderedTextEditor.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// With the editor's own document margin of 4 this puts the text 12 points inside the border
// at the sides. Above and below it is one point less: the editor shows its last line only
// when one more point than the lines need is free.
constexpr int kSideInset = 8;
constexpr int kVerticalInset = 7;

} // namespace

BorderedTextEditor::BorderedTextEditor(QWidget* parent)
    : CardFrame(parent)
    , m_editor(new QPlainTextEdit(this)) {
    setFill(Theme::ColorRole::controlBackground, 0);
    setBorder(Theme::ColorRole::quaternary);
    setRadius(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSideInset, kVerticalInset, kSideInset, kVerticalInset);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);
}
