/*
 * Checks that ExactPlainText keeps a string's exact characters, including every kind of line
 * break, while a QPlainTextEdit shows and edits that string. The pure ExactText functions are
 * tested first: documentImage must equal what a QTextDocument stores, textIndex and
 * WidgetTest::documentPosition must map document positions and text indexes back and forth, and
 * lineEndingAt must pick the break a new line gets. The widget tests then drive a real editor with
 * show(), key clicks, input method events, cursor edits, undo and redo. After each edit they
 * compare text() with the editor, using seen() as the reference for what a user sees. Texts built
 * from kAwkward with fixed seeds reach the edge cases repeatably.
 */
#include "WidgetTestSupport.h"

#include "ui/kit/ExactPlainText.h"

#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using WidgetTest::codePoints;
using WidgetTest::documentPosition;

namespace {

// Texts spelled with these characters come out of a QPlainTextEdit changed.
const QString kAwkward[] = {
    QStringLiteral("a"),    QStringLiteral("b"),    QStringLiteral(" "),
    QStringLiteral("\t"),   QStringLiteral("\r\n"), QStringLiteral("\r"),
    QStringLiteral("\n"),   QString(QChar(0x00A0)), QString(QChar(0x2028)),
    QString(QChar(0x2029)), QString(QChar(0xFDD0)), QStringLiteral("\U0001F600"),
};

// Builds a text of 0 to maxLength pieces, each drawn at random from kAwkward; bounded(maxLength +
// 1) makes both the empty text and the full length reachable. A piece such as "\r\n" or the emoji
// is two UTF-16 units, so the result can be longer than maxLength units.
QString randomText(QRandomGenerator& random, int maxLength) {
    QString text;
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += kAwkward[random.bounded(int(std::size(kAwkward)))];
    return text;
}

// What a user sees of a text in the editor: toPlainText() after loading it.
QString seen(const QString& text) {
    // Loading into a fresh QTextDocument and reading toPlainText back gives the reference that
    // every "reads as the editor shows" check below compares against.
    QTextDocument document;
    document.setPlainText(text);
    return document.toPlainText();
}

} // namespace

// The first two slots test the ExactText functions on their own, and every later slot builds its
// own QPlainTextEdit with an ExactPlainText attached to it.
class TestExactPlainText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    void documentImageIsWhatTheDocumentHolds();
    void lineEndingFollowsTheNearestLineBreak_data();
    void lineEndingFollowsTheNearestLineBreak();
    void showingTheSameTextLeavesTheEditorAlone();
    void typedAndDeletedLeavesTheText_data();
    void typedAndDeletedLeavesTheText();
    void undoBringsBackTheRemovedLineBreaks();
    void lineBreaksNeverJoinALoneCarriageReturn_data();
    void lineBreaksNeverJoinALoneCarriageReturn();
    void inputMethodCommitsReachTheText();
    void randomEditsKeepWhatTheUserSees();
};

// For 500 random texts, documentImage must match toRawText code point for code point. For each
// document position p, textIndex followed by documentPosition must give p back, so the two
// mappings agree at every position the document has.
void TestExactPlainText::documentImageIsWhatTheDocumentHolds() {
    // A fixed seed repeats the same 500 texts on every run, so a failing text comes back when the
    // test is rerun.
    QRandomGenerator random(20261201);
    for (int round = 0; round < 500; ++round) {
        const QString text = randomText(random, 12);
        QTextDocument document;
        document.setPlainText(text);
        QCOMPARE(codePoints(ExactText::documentImage(text)), codePoints(document.toRawText()));
        // characterCount includes the document's closing paragraph separator, so the loop also
        // checks the position just after the last character.
        for (int position = 0; position < document.characterCount(); ++position) {
            const qsizetype index = ExactText::textIndex(text, position);
            QCOMPARE(documentPosition(text, index), position);
        }
    }
}

// Each row gives a text, an index into it and the ending lineEndingAt must return there. In these
// rows a CR LF or LF after the index is chosen when there is one, one before it otherwise, and
// "\n" when neither exists. A lone CR or U+2029 never counts as the model.
void TestExactPlainText::lineEndingFollowsTheNearestLineBreak_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("ending");
    QTest::newRow("no line break") << "abc" << 1 << "\n";
    QTest::newRow("CR LF after") << "ab\r\ncd\n" << 1 << "\r\n";
    QTest::newRow("LF after, CR LF before") << "ab\r\ncd\n" << 5 << "\n";
    QTest::newRow("CR LF before, none after") << "ab\r\ncd" << 5 << "\r\n";
    QTest::newRow("lone CR") << "ab\rcd" << 0 << "\n";
    QTest::newRow("paragraph separator") << QString::fromUtf16(u"ab\u2029") << 0 << "\n";
}

void TestExactPlainText::lineEndingFollowsTheNearestLineBreak() {
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, ending);
    QCOMPARE(ExactText::lineEndingAt(text, index), ending);
}

// Calls show() several times and reads the document's revision, which moves on every change, to
// tell whether show() touched the document. The edited signal must stay silent throughout, even
// for the call that does change the document.
void TestExactPlainText::showingTheSameTextLeavesTheEditorAlone() {
    QPlainTextEdit editor;
    ExactPlainText exact(&editor);
    QSignalSpy edited(&exact, &ExactPlainText::edited);
    // The text has a no-break space, CR LF, U+2028, a lone CR, U+2029 and a final LF, so most
    // kinds of break are present at once.
    const QString text = QString::fromUtf16(u"a\u00a0b\r\nc\u2028d\re\u2029f\n");
    exact.show(text);
    QCOMPARE(exact.text(), text);
    QCOMPARE(editor.toPlainText(), seen(text));
    const int revision = editor.document()->revision();
    exact.show(text);
    QCOMPARE(editor.document()->revision(), revision);
    // Another kind of line break cannot be seen: taken without touching the document.
    const QString otherBreaks = QString::fromUtf16(u"a\u00a0b\nc\u2028d\r\ne\nf\r");
    exact.show(otherBreaks);
    QCOMPARE(exact.text(), otherBreaks);
    QCOMPARE(editor.document()->revision(), revision);
    // A text that looks different does reach the editor.
    exact.show(QStringLiteral("other"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("other"));
    QCOMPARE(edited.count(), 0);
}

// Each row is a text and a UTF-16 index where the cursor is put. In "one\r\ntwo\r\n", 5 is the
// start of the second line and 10 is the end. In the surrogate-pair row, 2 lies after both halves
// of the emoji. In the tabs row, 6 sits after the trailing spaces and before the LF.
void TestExactPlainText::typedAndDeletedLeavesTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("CR LF, at a line start") << "one\r\ntwo\r\n" << 5;
    QTest::newRow("CR LF, at the end") << "one\r\ntwo\r\n" << 10;
    QTest::newRow("lone CR") << "one\rtwo\r" << 4;
    QTest::newRow("line separator") << QString::fromUtf16(u"one\u2028two") << 3;
    QTest::newRow("paragraph separator") << QString::fromUtf16(u"one\u2029two") << 4;
    QTest::newRow("no-break space") << QString::fromUtf16(u"a\u00a0b") << 1;
    QTest::newRow("tabs and trailing spaces") << "\tone  \n\t\ttwo \t" << 6;
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600\r\n") << 2;
}

// Types and deletes through real key clicks at one index. After each round trip, text() must hold
// the original code points, break kinds included, and not just something that looks the same.
void TestExactPlainText::typedAndDeletedLeavesTheText() {
    QFETCH(QString, text);
    QFETCH(int, index);
    QPlainTextEdit editor;
    ExactPlainText exact(&editor);
    exact.show(text);
    QTextCursor cursor = editor.textCursor();
    // The cursor needs a document position, not a text index. documentPosition maps one to the
    // other, and the two need not be equal because the editor holds the document image of the text
    // rather than the text itself.
    cursor.setPosition(documentPosition(text, index));
    editor.setTextCursor(cursor);

    QTest::keyClick(&editor, Qt::Key_X);
    // Typing x adds exactly one character at index and leaves every other character as it was.
    QCOMPARE(codePoints(exact.text()), codePoints(text.left(index) + u'x' + text.mid(index)));
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(codePoints(exact.text()), codePoints(text));

    // A line break typed and deleted; typed again after it was deleted.
    QTest::keyClick(&editor, Qt::Key_Return);
    // Only the visible form is checked after Return, so the kind of break stored for the new line
    // is left open here. The Backspace that follows must still remove it completely.
    QCOMPARE(seen(exact.text()), editor.toPlainText());
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(codePoints(exact.text()), codePoints(text));
    // True when the one UTF-16 unit just before index images to a paragraph break in the document,
    // that is, the cursor stands at the start of a line. For a CR LF only its LF is imaged.
    const bool afterLineBreak =
        index > 0 && ExactText::documentImage(text.mid(index - 1, 1)) == QString(QChar(0x2029));
    if (afterLineBreak) {
        // Backspace at a line start deletes the existing break. Return then has to bring back the
        // same kind, so a CR LF comes back as CR LF and not as a plain LF.
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(seen(exact.text()), editor.toPlainText());
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(codePoints(exact.text()), codePoints(text));
    }

    // Undo and redo of typing.
    QTest::keyClicks(&editor, "yz");
    editor.undo();
    QCOMPARE(codePoints(exact.text()), codePoints(text));
    editor.redo();
    // After redo only the visible form is compared. The second undo must then give back the
    // original exactly once more.
    QCOMPARE(seen(exact.text()), editor.toPlainText());
    editor.undo();
    QCOMPARE(codePoints(exact.text()), codePoints(text));
}

// Undo and the clipboard must restore a text with every kind of break: CR LF, LF, lone CR, U+2029,
// U+2028 and a no-break space.
void TestExactPlainText::undoBringsBackTheRemovedLineBreaks() {
    const QString text = QString::fromUtf16(u"a\r\nb\nc\rd\u2029e\u2028f\u00a0g\r\n");
    QPlainTextEdit editor;
    ExactPlainText exact(&editor);
    exact.show(text);

    // Everything replaced, then undone.
    editor.selectAll();
    QTest::keyClicks(&editor, "new");
    // Replacing everything leaves just the typed characters. None of the old breaks survive in
    // text().
    QCOMPARE(exact.text(), QStringLiteral("new"));
    editor.undo();
    QCOMPARE(codePoints(exact.text()), codePoints(text));

    // A middle part deleted and undone; cut and pasted back.
    QTextCursor cursor = editor.textCursor();
    // Document positions, not text indexes. a is 0, and each break takes one position, the CR LF
    // included, so b is 2, c 4, d 6, e 8, U+2028 9, f 10 and the no-break space 11. The selection
    // therefore covers the first break through f.
    cursor.setPosition(1);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    QTest::keyClick(&editor, Qt::Key_Delete);
    // What remains is a, the no-break space, g and the final CR LF, which shows the text outside
    // the deleted range keeps its exact characters.
    QCOMPARE(codePoints(exact.text()), codePoints(QString::fromUtf16(u"a\u00a0g\r\n")));
    editor.undo();
    QCOMPARE(codePoints(exact.text()), codePoints(text));
    // The cursor still holds the 1 to 11 selection over the restored text. Cutting and pasting it
    // must give back every break kind that went through the clipboard.
    editor.setTextCursor(cursor);
    editor.cut();
    editor.paste();
    QCOMPARE(codePoints(exact.text()), codePoints(text));
}

// Each row is a document range, from and to, and the text typed over it; an empty typed value
// means the range is only deleted.
void TestExactPlainText::lineBreaksNeverJoinALoneCarriageReturn_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("typed");
    // Deleting "b" would leave CR and LF side by side; Return after a lone CR types an LF.
    QTest::newRow("deleted between") << "a\rb\nc" << 2 << 3 << QString();
    // In "a\rb", position 2 is just after the lone CR (a is 0, CR is 1), so an LF typed there
    // would sit directly after it.
    QTest::newRow("typed after") << "a\rb" << 2 << 2 << "\n";
    QTest::newRow("replaced between") << "a\rb\nc" << 2 << 3 << "\n";
}

// Edits the document through a QTextCursor instead of keys. If a lone CR and an LF ended up side
// by side in text(), seen() would read them as one CR LF break while the editor shows two, so the
// comparison below fails in that case.
void TestExactPlainText::lineBreaksNeverJoinALoneCarriageReturn() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, typed);
    QPlainTextEdit editor;
    ExactPlainText exact(&editor);
    exact.show(text);
    QTextCursor cursor(editor.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    if (typed.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(typed);
    QCOMPARE(codePoints(seen(exact.text())), codePoints(editor.toPlainText()));
    // Every character that was there still is.
    QVERIFY(exact.text().startsWith(text.left(from)));
    QVERIFY(exact.text().endsWith(text.mid(to)));
}

// Position 3 is between "caf" and the CR LF. A preedit "e" is sent first, then a commit of U+00E9
// at the same place.
void TestExactPlainText::inputMethodCommitsReachTheText() {
    const QString text = QString::fromUtf16(u"caf\r\n\u00a0end");
    QPlainTextEdit editor;
    ExactPlainText exact(&editor);
    exact.show(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(3);
    editor.setTextCursor(cursor);
    QSignalSpy edited(&exact, &ExactPlainText::edited);
    // A composing string with no attributes is still being typed, so text() must not change yet.
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QApplication::sendEvent(&editor, &composing);
    QCOMPARE(exact.text(), text);
    QInputMethodEvent committing;
    committing.setCommitString(QString(QChar(0x00E9)));
    QApplication::sendEvent(&editor, &committing);
    // The committed é lands at index 3, ahead of the CR LF, and the rest keeps its exact
    // characters.
    QCOMPARE(codePoints(exact.text()), codePoints(QString::fromUtf16(u"caf\u00e9\r\n\u00a0end")));
    // The check is for at least one edited signal, because the number of emissions for one commit
    // is not fixed here.
    QVERIFY(edited.count() >= 1);
}

// Random typing, pasting, deleting, undo and redo: the text always reads back as the editor
// shows it, character for character, and what lies before and after an edit stays as it was.
void TestExactPlainText::randomEditsKeepWhatTheUserSees() {
    // A fixed seed repeats the same 30 rounds of 40 steps on every run.
    QRandomGenerator random(20261202);
    QPlainTextEdit editor;
    ExactPlainText exact(&editor);
    for (int round = 0; round < 30; ++round) {
        exact.show(randomText(random, 30));
        for (int step = 0; step < 40; ++step) {
            const QString before = exact.text();
            // characterCount minus the closing paragraph separator, so a and b range over 0 to
            // length, every place a cursor can stand.
            const int length = editor.document()->characterCount() - 1;
            QTextCursor cursor(editor.document());
            // a and b are drawn on every step; undo and redo do not use them.
            const int a = int(random.bounded(length + 1));
            const int b = int(random.bounded(length + 1));
            // The document positions before and after the edit that an edit keeps; none for
            // undo and redo.
            int keptBefore = -1;
            int keptAfter = -1;
            // Six equally likely kinds of step: insert, delete a range, replace a range, undo,
            // redo, or press Return at a.
            switch (random.bounded(6)) {
            case 0:
                cursor.setPosition(a);
                cursor.insertText(randomText(random, 4));
                // An insertion at a keeps everything before and after a.
                keptBefore = keptAfter = a;
                break;
            case 1:
                cursor.setPosition(a);
                cursor.setPosition(b, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                // The range can come out reversed when b is less than a, so the kept parts run up
                // to the smaller position and resume from the larger one.
                keptBefore = std::min(a, b);
                keptAfter = std::max(a, b);
                break;
            case 2:
                cursor.setPosition(a);
                cursor.setPosition(b, QTextCursor::KeepAnchor);
                cursor.insertText(randomText(random, 4));
                keptBefore = std::min(a, b);
                keptAfter = std::max(a, b);
                break;
            case 3:
                // Undo and redo leave keptBefore at -1, so only the visibility checks below apply
                // to them.
                editor.undo();
                break;
            case 4:
                editor.redo();
                break;
            case 5:
                cursor.setPosition(a);
                editor.setTextCursor(cursor);
                // Shift is held half the time, so both forms of Return are exercised.
                QTest::keyClick(&editor, Qt::Key_Return,
                                random.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
                keptBefore = keptAfter = a;
                break;
            }
            const QString after = exact.text();
            // After every kind of step, text() must read exactly as the editor shows.
            QCOMPARE(codePoints(seen(after)), codePoints(editor.toPlainText()));
            // toPlainText folds the no-break space into a space and U+2028 and U+2029 into "\n".
            // Comparing the image length against toRawText also catches a break that reads the
            // same but images to a different length.
            QCOMPARE(ExactText::documentImage(after).size(), editor.document()->toRawText().size());
            if (keptBefore >= 0) {
                // The kept positions belong to the document before the edit, so textIndex maps
                // them into the text as it was before the edit.
                const QString start = before.left(ExactText::textIndex(before, keptBefore));
                const QString end = before.mid(ExactText::textIndex(before, keptAfter));
                // The failure message prints both texts as code points, so an unprintable break is
                // still visible in the log.
                QVERIFY2(
                    after.startsWith(start) && after.endsWith(end),
                    qPrintable(codePoints(before) + QStringLiteral(" -> ") + codePoints(after)));
            }
        }
    }
}

// QTEST_MAIN creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(TestExactPlainText)
#include "tst_exactplaintext.moc"
