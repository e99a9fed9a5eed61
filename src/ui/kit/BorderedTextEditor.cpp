#include "ui/kit/BorderedTextEditor.h"

#include "library/TextUtilities.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/TextTone.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// With the editor's own document margin of 4 this puts the text 12 points inside the border
// at the sides. Above and below it is one point less: the editor shows its last line only
// when one more point than the lines need is free.
constexpr QMargins kQuietInsets(8, 7, 8, 7);
// The outlined box sets its text 10 in from the border, and the first column of text a little
// further in, where the placeholder starts too; the document keeps no margin of its own.
constexpr QMargins kOutlinedInsets(15, 10, 10, 10);

} // namespace

BorderedTextEditor::BorderedTextEditor(QWidget* parent)
    : BorderedTextEditor(Look::quiet, parent) {}

BorderedTextEditor::BorderedTextEditor(Look look, QWidget* parent)
    : CardFrame(parent)
    , m_editor(new QPlainTextEdit(this))
    , m_placeholder(new DataLabel(this)) {
    auto* layout = Layout::column(Spacing::none, this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    if (look == Look::quiet) {
        setFill(Theme::ColorRole::controlBackground, 0);
        setBorder(Theme::ColorRole::quaternary);
        setRadius(Radius::small);
        layout->setContentsMargins(kQuietInsets);
    } else {
        setFill(Theme::ColorRole::controlBackground);
        setBorder(Theme::ColorRole::secondary, TintOpacity::outline);
        setRadius(Radius::large);
        layout->setContentsMargins(kOutlinedInsets);
        m_editor->document()->setDocumentMargin(0);
        // The box draws the editor's background.
        QPalette clear = m_editor->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        m_editor->setPalette(clear);
    }
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);

    m_placeholder->setObjectName(QStringLiteral("editorPlaceholder"));
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setTextTone(m_placeholder, TextTone::tertiary);
    // Clicks on the placeholder reach the editor under it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->raise();

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        refreshPlaceholder();
        if (!m_settingText)
            Q_EMIT textEdited(m_editor->toPlainText());
    });
    refreshPlaceholder();
}

void BorderedTextEditor::setPlaceholder(const QString& text) {
    m_placeholder->setText(text);
    refreshPlaceholder();
}

void BorderedTextEditor::setTextFont(const QFont& font) {
    m_editor->setFont(font);
    m_placeholder->setFont(font);
}

QString BorderedTextEditor::text() const {
    return m_editor->toPlainText();
}

void BorderedTextEditor::setText(const QString& text) {
    if (m_editor->toPlainText() == text)
        return;
    m_settingText = true;
    m_editor->setPlainText(text);
    m_settingText = false;
}

void BorderedTextEditor::resizeEvent(QResizeEvent* event) {
    CardFrame::resizeEvent(event);
    // Where the editor sets its first line.
    const int documentMargin = int(m_editor->document()->documentMargin());
    const QRect area = rect()
                           .marginsRemoved(layout()->contentsMargins())
                           .marginsRemoved(Spacing::around(documentMargin));
    m_placeholder->setGeometry(
        area.x(), area.y(), area.width(),
        std::min(area.height(), m_placeholder->heightForWidth(area.width())));
}

void BorderedTextEditor::refreshPlaceholder() {
    // Most editors have no placeholder; they need not read their text on every key.
    if (m_placeholder->fullText().isEmpty()) {
        m_placeholder->hide();
        return;
    }
    m_placeholder->setVisible(trimmedWhitespaceAndNewlines(m_editor->toPlainText()).isEmpty());
}
