/*
 * Wraps a QPlainTextEdit in a rounded, outlined card and lays a placeholder label over it by hand.
 * The layout places the editor. resizeEvent places the placeholder in the same inset area, drawn
 * above the editor with clicks passing through. Each text change updates the placeholder's
 * visibility. Only changes not made by setText are passed on as textEdited; m_settingText guards
 * the setPlainText call.
 */
#include "ui/screens/SkillCreationOutlinedEditor.h"

#include "library/TextUtilities.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/TextTone.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

SkillCreationOutlinedEditor::SkillCreationOutlinedEditor(
    const QString& placeholder, int minimumHeight, std::optional<int> maximumHeight,
    const QFont& font, int editorPadding, int textContainerLeadingInset, QWidget* parent)
    : CardFrame(parent)
    , m_editor(new QPlainTextEdit(this))
    , m_placeholder(new DataLabel(placeholder, this))
    , m_padding(editorPadding)
    , m_leadingInset(textContainerLeadingInset) {
    setFill(Theme::ColorRole::controlBackground);
    setBorder(Theme::ColorRole::secondary, 0.22);
    setRadius(16);
    setMinimumHeight(minimumHeight);
    if (maximumHeight)
        setMaximumHeight(*maximumHeight);
    // With a maximum, the box takes no extra height from the layout. Without one, it grows
    // vertically with the space it is given.
    setSizePolicy(QSizePolicy::Expanding,
                  maximumHeight ? QSizePolicy::Fixed : QSizePolicy::Expanding);

    auto* layout = new QVBoxLayout(this);
    // The typed text starts a little in from the box's padding, where the placeholder starts.
    layout->setContentsMargins(editorPadding + textContainerLeadingInset, editorPadding,
                               editorPadding, editorPadding);
    m_editor->setObjectName(QStringLiteral("editorText"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(font);
    m_editor->setTabChangesFocus(true);
    // With no document margin, the text starts exactly at the layout margin, which is the same
    // inset resizeEvent uses for the placeholder.
    m_editor->document()->setDocumentMargin(0);
    // The box draws the editor's background.
    QPalette clear = m_editor->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(clear);
    m_editor->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_editor);

    m_placeholder->setObjectName(QStringLiteral("editorPlaceholder"));
    m_placeholder->setFont(font);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setTextTone(m_placeholder, TextTone::tertiary);
    // Clicks on the placeholder reach the editor under it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->raise();

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        refreshPlaceholder();
        // setText raises m_settingText around setPlainText, so text set by code does not echo back
        // to listeners as a user edit.
        if (!m_settingText)
            Q_EMIT textEdited(m_editor->toPlainText());
    });
    refreshPlaceholder();
}

QString SkillCreationOutlinedEditor::text() const {
    return m_editor->toPlainText();
}

void SkillCreationOutlinedEditor::setText(const QString& text) {
    // Equal text returns before setPlainText, so no textChanged fires and the caret and scroll
    // position stay.
    if (m_editor->toPlainText() == text)
        return;
    m_settingText = true;
    m_editor->setPlainText(text);
    m_settingText = false;
}

void SkillCreationOutlinedEditor::resizeEvent(QResizeEvent* event) {
    CardFrame::resizeEvent(event);
    // Example: padding 10 and inset 5 in a 300x100 box gives an area at (15, 10), 275 wide and 80
    // tall.
    const QRect area =
        rect().adjusted(m_padding + m_leadingInset, m_padding, -m_padding, -m_padding);
    // The placeholder takes only the height its wrapped text needs, capped at the area's height,
    // so a long placeholder is clipped inside the box.
    m_placeholder->setGeometry(
        area.x(), area.y(), area.width(),
        std::min(area.height(), m_placeholder->heightForWidth(area.width())));
}

void SkillCreationOutlinedEditor::refreshPlaceholder() {
    // An empty placeholder never shows. Otherwise it shows while the editor holds only white
    // space, such as "  \n".
    m_placeholder->setVisible(!m_placeholder->fullText().isEmpty() &&
                              trimmedWhitespaceAndNewlines(m_editor->toPlainText()).isEmpty());
}
