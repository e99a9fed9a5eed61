#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class QPlainTextEdit;

namespace ExactText {

// What QTextDocument::toRawText() gives after setPlainText(text): every line break (a CR LF
// pair counting once, a lone CR or LF, U+2029, and Qt's frame marks U+FDD0 and U+FDD1) becomes
// one U+2029; every other code unit stays as it is.
QString documentImage(QStringView text);

// The index in `text` of the document position `position`: the document holds each line
// break of `text` as one character, so a CR LF pair counts once.
qsizetype textIndex(QStringView text, qsizetype position);

// The line ending for line breaks typed at `index` of `text`: CR LF when the nearest line
// break (the first at or after `index`, else the last before it) is CR LF, else LF.
QString lineEndingAt(QStringView text, qsizetype index);

} // namespace ExactText

// Keeps the exact text behind a QPlainTextEdit. A text document cannot hold every text as it
// was given: CR LF, a lone CR, LF and U+2029 all become the same paragraph break, and
// toPlainText() gives U+00A0 as a space and U+2028 as a line feed. So instead of reading the
// document back, this keeps the text it last showed and applies each change of the document to
// it, at the place the document reports: what the user did not touch stays as it was, code
// point for code point, and what they typed or pasted is what the editor shows, its line
// breaks written in the line ending of the line around them. Text the user removed and brings
// back (undo, redo, cut and paste, a line break deleted and typed again) keeps its own line
// endings.
class ExactPlainText : public QObject {
    Q_OBJECT

public:
    // Follows the editor's document from now on; the editor is the parent.
    explicit ExactPlainText(QPlainTextEdit* editor);

    const QString& text() const { return m_text; }

    // Shows `text`. Nothing happens to the editor when it already shows it, so a model that
    // republishes what the user typed leaves caret, selection, scroll and undo as they are;
    // a text that only differs where the editor cannot show a difference (the kind of a line
    // break) is taken without touching the editor either. Any other text replaces the
    // document. Never emits edited().
    void show(const QString& text);

Q_SIGNALS:
    // The user changed the text; text() is the new text.
    void edited();

private:
    struct Change {
        int position;
        int removed;
        int added;
    };

    void takeDocumentChange();
    QString takeInsertedText(const QString& image, QStringView lineEnding);
    void rememberRemoved(const QString& image, const QString& text);

    QPlainTextEdit* m_editor;
    QString m_text;
    // The document's raw text as last seen: character for character the text of m_text, each
    // line break of m_text (a CR LF pair counting once) one character of it.
    QString m_image;
    QList<Change> m_changes;
    // Recently removed pieces with line breaks, newest first: (image, exact text).
    QList<std::pair<QString, QString>> m_removed;
    bool m_showing = false;
};
