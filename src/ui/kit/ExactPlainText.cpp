#include "ui/kit/ExactPlainText.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace {

// Line breaks other than CR and LF that a text document takes as the end of a paragraph.
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kBeginningOfFrame = 0xFDD0;
constexpr char16_t kEndOfFrame = 0xFDD1;

// How many removed pieces with line breaks are kept to bring their line endings back.
constexpr qsizetype kRemovedPieces = 32;

bool isParagraphBreak(QChar c) {
    const char16_t unit = c.unicode();
    return unit == u'\r' || unit == u'\n' || unit == kParagraphSeparator ||
           unit == kBeginningOfFrame || unit == kEndOfFrame;
}

// The length of the document character that starts at `index`: a CR LF pair is one.
qsizetype unitLength(QStringView text, qsizetype index) {
    return text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
}

// The index `count` document characters after `index`, at most the end of the text.
qsizetype advance(QStringView text, qsizetype index, qsizetype count) {
    for (; count > 0 && index < text.size(); --count)
        index += unitLength(text, index);
    return index;
}

// How many characters the document holds for `text`.
qsizetype documentLength(QStringView text) {
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); i += unitLength(text, i))
        ++length;
    return length;
}

bool hasLineBreak(QStringView image) {
    return image.contains(QChar(kParagraphSeparator)) || image.contains(QChar(kLineSeparator));
}

} // namespace

namespace ExactText {

QString documentImage(QStringView text) {
    QString image;
    image.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); i += unitLength(text, i))
        image.append(isParagraphBreak(text[i]) ? QChar(kParagraphSeparator) : text[i]);
    return image;
}

qsizetype textIndex(QStringView text, qsizetype position) {
    return advance(text, 0, position);
}

QString lineEndingAt(QStringView text, qsizetype index) {
    static const QString crlf = QStringLiteral("\r\n");
    static const QString lf = QStringLiteral("\n");
    index = std::clamp<qsizetype>(index, 0, text.size());
    for (qsizetype i = index; i < text.size(); ++i) {
        if (isParagraphBreak(text[i]))
            return unitLength(text, i) == 2 ? crlf : lf;
    }
    for (qsizetype i = index - 1; i >= 0; --i) {
        if (isParagraphBreak(text[i]))
            return text[i] == u'\n' && i > 0 && text[i - 1] == u'\r' ? crlf : lf;
    }
    return lf;
}

} // namespace ExactText

ExactPlainText::ExactPlainText(QPlainTextEdit* editor)
    : QObject(editor)
    , m_editor(editor) {
    QTextDocument* document = editor->document();
    m_text = document->toPlainText();
    m_image = document->toRawText();
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (!m_showing)
                    m_changes.append({position, removed, added});
            });
    connect(document, &QTextDocument::contentsChanged, this, &ExactPlainText::takeDocumentChange);
}

void ExactPlainText::show(const QString& text) {
    if (text == m_text)
        return;
    if (ExactText::documentImage(text) == m_image) {
        m_text = text;
        return;
    }
    m_showing = true;
    m_editor->setPlainText(text);
    m_showing = false;
    m_text = text;
    m_image = m_editor->document()->toRawText();
    m_changes.clear();
    m_removed.clear();
}

void ExactPlainText::takeDocumentChange() {
    if (m_showing)
        return;
    const QList<Change> changes = std::exchange(m_changes, {});
    const QString image = m_editor->document()->toRawText();
    if (image == m_image)
        return; // a change of formats only

    // Where the document's text differs: the longest common start and end, each on its own.
    const qsizetype oldSize = m_image.size();
    const qsizetype newSize = image.size();
    const qsizetype shorter = std::min(oldSize, newSize);
    qsizetype commonStart = 0;
    while (commonStart < shorter && m_image[commonStart] == image[commonStart])
        ++commonStart;
    qsizetype commonEnd = 0;
    while (commonEnd < shorter &&
           m_image[oldSize - 1 - commonEnd] == image[newSize - 1 - commonEnd])
        ++commonEnd;

    // The document's own report says where the change is when it agrees with the texts; that
    // matters where the texts alone cannot tell, as between two line breaks of different
    // kinds. Otherwise the change starts no later than the first place reported.
    qsizetype start = 0;
    qsizetype removed = 0;
    qsizetype added = 0;
    const auto agrees = [&](const Change& change) {
        return change.position >= 0 && change.removed >= 0 && change.added >= 0 &&
               change.position <= commonStart && change.position + change.removed <= oldSize &&
               change.position + change.added <= newSize &&
               oldSize - change.removed == newSize - change.added &&
               oldSize - change.position - change.removed <= commonEnd;
    };
    if (changes.size() == 1 && agrees(changes.first())) {
        start = changes.first().position;
        removed = changes.first().removed;
        added = changes.first().added;
    } else {
        qsizetype reported = commonStart;
        for (const Change& change : changes)
            reported = std::min<qsizetype>(reported, std::max(0, change.position));
        start = reported;
        const qsizetype end = std::min(commonEnd, shorter - start);
        removed = oldSize - start - end;
        added = newSize - start - end;
    }

    const qsizetype from = ExactText::textIndex(m_text, start);
    const qsizetype to = advance(m_text, from, removed);
    const QStringView before(m_text);
    QString middle =
        takeInsertedText(image.mid(start, added), ExactText::lineEndingAt(before, from));
    rememberRemoved(m_image.mid(start, removed), m_text.mid(from, to - from));

    // A lone CR right before a LF would read back as one CR LF line break: a CR more keeps
    // both line breaks the document shows, and every character that was there.
    const QStringView left = before.left(from);
    const QStringView right = before.mid(to);
    if (middle.isEmpty()) {
        if (left.endsWith(u'\r') && right.startsWith(u'\n'))
            middle = QStringLiteral("\r");
    } else {
        if (left.endsWith(u'\r') && middle.startsWith(u'\n'))
            middle.prepend(u'\r');
        if (middle.endsWith(u'\r') && right.startsWith(u'\n'))
            middle.append(u'\r');
    }
    QString text = left.toString() + middle + right.toString();
    m_image = image;
    if (documentLength(text) != image.size()) {
        // Cannot happen; should it, the editor's text as it shows it is the safe draft.
        text = takeInsertedText(image, ExactText::lineEndingAt(before, from));
    }
    m_text = std::move(text);
    Q_EMIT edited();
}

// The text for a piece the document gained: the exact text of the newest piece removed before
// with the same image, which is brought back only once, else the piece with its line breaks in
// `lineEnding`.
QString ExactPlainText::takeInsertedText(const QString& image, QStringView lineEnding) {
    if (!hasLineBreak(image))
        return image;
    for (qsizetype i = 0; i < m_removed.size(); ++i) {
        if (m_removed.at(i).first == image)
            return m_removed.takeAt(i).second;
    }
    QString text;
    text.reserve(image.size());
    for (QChar c : image) {
        if (c == QChar(kParagraphSeparator) || c == QChar(kLineSeparator))
            text.append(lineEnding);
        else
            text.append(c);
    }
    return text;
}

void ExactPlainText::rememberRemoved(const QString& image, const QString& text) {
    if (!hasLineBreak(image))
        return;
    m_removed.prepend({image, text});
    if (m_removed.size() > kRemovedPieces)
        m_removed.removeLast();
}
