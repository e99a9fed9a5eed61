/*
 * Tests the frontmatter library: parseFrontmatter splits a document into a key-value map and a
 * body, updateFrontmatter rewrites name and description in place, renderFrontmatter writes a map
 * and a body, and frontmatterKeyOrder, slugify and sha256Hex are checked alongside them. Most
 * checks are data-driven: each *_data slot declares columns and adds rows, and Qt Test runs the
 * slot of the same name once per row, reading the row through QFETCH. Several tests chain the
 * functions, rendering or updating and then parsing the result back. Others load the output with
 * yaml-cpp to confirm that a real YAML parser reads the same values.
 */
#include "library/Frontmatter.h"

#include <QTest>

#include <yaml-cpp/yaml.h>

// Qt Test runs every private slot as a test, and it pairs each *_data slot with the slot whose
// name lacks that suffix.
class TestFrontmatter : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseCrLfMatchesLf();
    void parsedPartsStayIndependent();
    void parseBlockScalar_data();
    void parseBlockScalar();
    void render();
    void updateKeepsEveryOtherLine();
    void update_data();
    void update();
    void renderKeyOrderIsCodePointOrder();
    void renderWritesLineBreaksAsABlock_data();
    void renderWritesLineBreaksAsABlock();
    void renderedForm_data();
    void renderedForm();
    void writtenValueReadsTheSameInYaml_data();
    void writtenValueReadsTheSameInYaml();
    void updateDropsBlankLinesABlockWouldTakeIn();
    void roundTrip_data();
    void roundTrip();
    void slug_data();
    void slug();
    void hash_data();
    void hash();
};

using Map = FrontmatterMap;
// Registers the map type with QMetaType, so it can serve as a QTest column type and be read back
// by QFETCH.
Q_DECLARE_METATYPE(FrontmatterMap)

void TestFrontmatter::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Map>("frontmatter");
    QTest::addColumn<QString>("body");

    // With empty input, both the map and the body come back empty.
    QTest::newRow("empty text") << "" << Map{} << "";
    QTest::newRow("name and description")
        << "---\nname: Foo\ndescription: Bar\n---\nBody\n"
        << Map{{"name", "Foo"}, {"description", "Bar"}} << "Body\n";
    // Parsing turns CRLF into LF in the body as well as in the block, so the body comes back as
    // "Body\n".
    QTest::newRow("crlf line ends") << "---\r\nname: Foo\r\ndescription: Bar\r\n---\r\nBody\r\n"
                                    << Map{{"name", "Foo"}, {"description", "Bar"}} << "Body\n";
    // Only CRLF pairs are normalised: a lone carriage return in the body survives.
    QTest::newRow("lone cr stays") << "---\nname: Foo\n---\na\rb" << Map{{"name", "Foo"}} << "a\rb";
    // Without a closing delimiter there is no frontmatter, and the whole text is returned as the
    // body.
    QTest::newRow("no closing line") << "---\nname: Foo\n" << Map{} << "---\nname: Foo\n";
    // The opening line must be exactly "---" at the very start, with nothing before or after it;
    // these three rows fall back to body only.
    QTest::newRow("opening line with trailing space")
        << "--- \nname: Foo\n---\nBody" << Map{} << "--- \nname: Foo\n---\nBody";
    QTest::newRow("opening line with leading space")
        << " ---\nname: Foo\n---\nBody" << Map{} << " ---\nname: Foo\n---\nBody";
    QTest::newRow("leading blank line") << "\n---\nname: Foo\n---\n"
                                        << Map{} << "\n---\nname: Foo\n---\n";
    // A closing delimiter with no newline after it still closes the block, leaving an empty body.
    QTest::newRow("two delimiters only") << "---\n---" << Map{} << "";
    QTest::newRow("delimiters then newline") << "---\n---\n" << Map{} << "";
    QTest::newRow("empty value") << "---\nname:\n---\n" << Map{{"name", ""}} << "";
    QTest::newRow("empty key") << "---\n: value\n---\n" << Map{{"", "value"}} << "";
    QTest::newRow("colon in value") << "---\nratio: 1:2\n---\n" << Map{{"ratio", "1:2"}} << "";
    // Double quotes are removed only when they wrap the value, so a lone quote stays as text and
    // single quotes are always kept.
    QTest::newRow("quoted value") << "---\nname: \"Hello\"\n---\n" << Map{{"name", "Hello"}} << "";
    QTest::newRow("lone double quote") << "---\nname: \"\n---\n" << Map{{"name", "\""}} << "";
    QTest::newRow("two double quotes") << "---\nname: \"\"\n---\n" << Map{{"name", ""}} << "";
    QTest::newRow("single quotes kept") << "---\nname: 'Hi'\n---\n" << Map{{"name", "'Hi'"}} << "";
    // Escapes are undone only inside double quotes; the bare value in the next row keeps its
    // backslash as written.
    QTest::newRow("escaped quotes") << "---\nd: \"say \\\"hi\\\"\"\n---\n"
                                    << Map{{"d", "say \"hi\""}} << "";
    QTest::newRow("backslash in bare value kept") << "---\nd: a\\\"b\n---\n"
                                                  << Map{{"d", "a\\\"b"}} << "";
    // Lines whose trimmed text starts with # are skipped, and so are lines without a colon.
    QTest::newRow("comment and colon-less lines")
        << "---\n# name: Hidden\n  # also: hidden\njust words\nname: Shown\n---\n"
        << Map{{"name", "Shown"}} << "";
    // A list item under a key is dropped, which leaves the key with an empty value.
    QTest::newRow("indented list item skipped") << "---\ntags:\n  - a\n---\n"
                                                << Map{{"tags", ""}} << "";
    // Nested keys are read into the same flat map, so owner appears beside metadata.
    QTest::newRow("indented key read flat") << "---\nmetadata:\n  owner: me\n---\n"
                                            << Map{{"metadata", ""}, {"owner", "me"}} << "";
    // With a duplicate key, the later value replaces the earlier one.
    QTest::newRow("repeated key keeps later") << "---\nname: A\nname: B\n---\n"
                                              << Map{{"name", "B"}} << "";
    // Trimming removes tabs and no-break spaces as well as spaces, on both the key and the value.
    QTest::newRow("tabs and no-break spaces trimmed")
        << QString::fromUtf8("---\n\tname\u00a0: \u00a0Foo\t\n---\n") << Map{{"name", "Foo"}} << "";
    // Only the first closing delimiter counts, and everything after it, including a second "---",
    // is body.
    QTest::newRow("second delimiter closes") << "---\na: 1\n---\nb: 2\n---\n"
                                             << Map{{"a", "1"}} << "b: 2\n---\n";
}

void TestFrontmatter::parse() {
    QFETCH(QString, text);
    QFETCH(Map, frontmatter);
    QFETCH(QString, body);
    const ParsedDocument document = parseFrontmatter(text);
    QCOMPARE(document.frontmatter, frontmatter);
    QCOMPARE(document.body, body);
}

// Replacing every LF with CRLF must give a ParsedDocument equal to the LF one, in both the map and
// the body.
void TestFrontmatter::parseCrLfMatchesLf() {
    const QString lf = "---\nname: Foo\ndescription: Bar\n---\nLine one\nLine two\n";
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    QCOMPARE(parseFrontmatter(crlf), parseFrontmatter(lf));
}

// The values and the body share the text's memory: changing the text or one of them changes
// nothing else, also once a part is the last one left.
void TestFrontmatter::parsedPartsStayIndependent() {
    // After fill, the source text holds only '#' characters, so any value still tied to it would
    // show them.
    QString text = "---\nname: Foo\ndescription: \"Bar baz\"\nlicense: MIT\nnote: x\n---\nBody\n";
    ParsedDocument document = parseFrontmatter(text);
    text.fill(u'#');
    document.frontmatter["description"].append(" and more");
    document.body.prepend("# ");
    QCOMPARE(document.frontmatter, (Map{{"name", "Foo"},
                                        {"description", "Bar baz and more"},
                                        {"license", "MIT"},
                                        {"note", "x"}}));
    QCOMPARE(document.body, "# Body\n");

    // name is copied out, then the document is reset and the text cleared, which leaves that copy
    // as the only holder of the data it points to.
    QString name = document.frontmatter.value("name");
    document = ParsedDocument();
    text.clear();
    name.append(" and more");
    QCOMPARE(name, "Foo and more");
}

void TestFrontmatter::parseBlockScalar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Map>("frontmatter");

    // The shared two-space indent is stripped. "second: line" lies inside the block, so it is text
    // and not a key, and the empty line is kept.
    const QString lines = "  First line\n  second: line\n\n  Third\n";
    // "|" keeps exactly one final break. The block ends at "name: n" because that line is back at
    // column zero, so name is still read as a key.
    QTest::newRow("literal keeps one final break")
        << "---\ndescription: |\n" + lines + "name: n\n---\n"
        << Map{{"description", "First line\nsecond: line\n\nThird\n"}, {"name", "n"}};
    // "|-" strips every final break.
    QTest::newRow("literal strip") << "---\ndescription: |-\n" + lines + "---\n"
                                   << Map{{"description", "First line\nsecond: line\n\nThird"}};
    // "|+" keeps the extra blank line before the closing delimiter, which gives two final breaks.
    QTest::newRow("literal keep") << "---\ndescription: |+\n" + lines + "\n---\n"
                                  << Map{{"description", "First line\nsecond: line\n\nThird\n\n"}};
    // Folding joins neighbouring lines with a space and turns the empty line into a single "\n":
    // "First line second: line\nThird\n".
    QTest::newRow("folded") << "---\ndescription: >\n" + lines + "---\n"
                            << Map{{"description", "First line second: line\nThird\n"}};
    // A line indented deeper than the block keeps its extra two spaces and the breaks around it.
    QTest::newRow("folded strip keeps more-indented lines")
        << "---\ndescription: >-\n  Intro\n    code()\n  Outro\n---\n"
        << Map{{"description", "Intro\n  code()\nOutro"}};
    QTest::newRow("crlf") << "---\r\ndescription: |-\r\n  a\r\n  b\r\n---\r\n"
                          << Map{{"description", "a\nb"}};
    // The block's indent is taken relative to the nested key, and the block ends at "  owner",
    // which returns to that key's indent.
    QTest::newRow("nested block scalar")
        << "---\nmetadata:\n  notes: |-\n    x: 1\n    y\n  owner: me\n---\n"
        << Map{{"metadata", ""}, {"notes", "x: 1\ny"}, {"owner", "me"}};
    // An indicator with no indented lines after it gives an empty value.
    QTest::newRow("no lines") << "---\ndescription: |\nname: n\n---\n"
                              << Map{{"description", ""}, {"name", "n"}};
    // A quoted "|" is plain text, so the indented "a: b" after it is read as a flat key.
    QTest::newRow("quoted pipe is text") << "---\ndescription: \"|\"\n  a: b\n---\n"
                                         << Map{{"description", "|"}, {"a", "b"}};
    // "|x" is not a block indicator and stays as the value.
    QTest::newRow("pipe with more is text") << "---\ndescription: |x\n---\n"
                                            << Map{{"description", "|x"}};
}

void TestFrontmatter::parseBlockScalar() {
    QFETCH(QString, text);
    QFETCH(Map, frontmatter);
    QCOMPARE(parseFrontmatter(text).frontmatter, frontmatter);
}

void TestFrontmatter::updateKeepsEveryOtherLine() {
    // The description block covers indexes 4 to 6: two text lines and the empty line between them.
    // The nested description under metadata, the comment, the list and the trailing comment must
    // all survive.
    const QStringList before{
        "---",
        "# Maintained by the platform team",
        "name: old-name",
        "description: |-",
        "  Long text: with a colon",
        "",
        "  and a second paragraph",
        "metadata:",
        "  owner: platform",
        "  description: nested, not the skill's",
        "allowed-tools:",
        "  - Bash",
        "  - Read",
        "",
        "license: MIT  # trailing comment",
        "---",
    };
    const QString document = before.join("\n") + "\nOld body\n";
    // The new description contains ": ", so it is written in double quotes and replaces the old
    // three-line block.
    const QString updated = updateFrontmatter(
        document, {{"name", "new-name"}, {"description", "Short: now"}}, "New body\n");

    QStringList expected = before;
    expected[2] = "name: new-name";
    expected[3] = "description: \"Short: now\"";
    // Removes the old block's three lines, indexes 4, 5 and 6, which the replacement no longer
    // needs.
    expected.remove(4, 3);
    QCOMPARE(updated, expected.join("\n") + "\nNew body\n");
}

void TestFrontmatter::update_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // Every row writes name "slug" and description "d". With no frontmatter, a new block is put in
    // front and the body argument becomes the whole body.
    QTest::newRow("no frontmatter") << "Just text\n"
                                    << "Just text\n"
                                    << "---\nname: slug\ndescription: d\n---\nJust text\n";
    // An unclosed block counts as no frontmatter, so its lines are replaced rather than kept.
    QTest::newRow("unclosed block") << "---\nname: x\n"
                                    << "b"
                                    << "---\nname: slug\ndescription: d\n---\nb";
    // When both keys are missing, they go first, name before description, ahead of existing keys.
    QTest::newRow("both missing go first")
        << "---\nlicense: MIT\n---\n"
        << "b"
        << "---\nname: slug\ndescription: d\nlicense: MIT\n---\nb";
    // A missing description is inserted right after the name line, and the other keys keep their
    // places.
    QTest::newRow("description missing goes after name")
        << "---\nx: 1\nname: old\ny: 2\n---\n"
        << ""
        << "---\nx: 1\nname: slug\ndescription: d\ny: 2\n---\n";
    // A missing name goes to the top, and description stays where it was.
    QTest::newRow("name missing goes first") << "---\nx: 1\ndescription: old\n---\n"
                                             << ""
                                             << "---\nname: slug\nx: 1\ndescription: d\n---\n";
    // Only the first name line is rewritten; the later duplicate is removed together with its
    // indented continuation "  more".
    QTest::newRow("repeated key written once")
        << "---\nname: a\nx: 1\nname: b\n  more\ndescription: old\n---\n"
        << ""
        << "---\nname: slug\nx: 1\ndescription: d\n---\n";
    // Unindented "- " items after description belong to it and are removed along with it.
    QTest::newRow("list items under a key") << "---\ndescription:\n- one\n- two\nname: old\n---\n"
                                            << ""
                                            << "---\ndescription: d\nname: slug\n---\n";
    // An indented name belongs to its parent mapping and is left as it is; only the top-level name
    // changes.
    QTest::newRow("indented name belongs to its parent")
        << "---\nmeta:\n  name: inner\nname: old\ndescription: old\n---\n"
        << ""
        << "---\nmeta:\n  name: inner\nname: slug\ndescription: d\n---\n";
    // Kept and new lines both use CRLF to match the document, while the body is written exactly as
    // given, with its LF.
    QTest::newRow("crlf lines keep their ends")
        << "---\r\nname: old\r\nlicense: MIT\r\n---\r\nOld\r\n"
        << "New\n"
        << "---\r\nname: slug\r\ndescription: d\r\nlicense: MIT\r\n---\r\nNew\n";
    // When the closing line has no newline, one is added before the new body.
    QTest::newRow("closing line at the end") << "---\nname: old\ndescription: old\n---"
                                             << "Body"
                                             << "---\nname: slug\ndescription: d\n---\nBody";
}

void TestFrontmatter::update() {
    QFETCH(QString, document);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    const QString updated =
        updateFrontmatter(document, {{"name", "slug"}, {"description", "d"}}, body);
    QCOMPARE(updated, expected);
    // Parses the result back; the body is compared with CRLF turned into LF because parsing
    // normalises line ends.
    const ParsedDocument read = parseFrontmatter(updated);
    QCOMPARE(read.frontmatter.value("name"), QString("slug"));
    QCOMPARE(read.frontmatter.value("description"), QString("d"));
    QCOMPARE(read.body, QString(body).replace("\r\n", "\n"));
}

void TestFrontmatter::render() {
    const Map map{
        {"name", "my-skill"}, {"description", "Does: things"}, {"license", "MIT"}, {"Zeta", "z"}};
    // name and description come first, and the other keys follow by code point, so "Zeta" (Z is
    // 0x5A) comes before "license" (l is 0x6C). "Does: things" is quoted because of its ": ".
    QCOMPARE(renderFrontmatter(map, "Hi"),
             QString("---\nname: my-skill\ndescription: \"Does: things\"\nZeta: z\nlicense: MIT\n"
                     "---\nHi"));
    // An empty map writes no delimiters at all, just the body.
    QCOMPARE(renderFrontmatter({}, "Only body\n"), QString("Only body\n"));
    // An empty value is written as "" so that it reads back as empty text rather than null.
    QCOMPARE(renderFrontmatter({{"description", ""}}, ""),
             QString("---\ndescription: \"\"\n---\n"));
    QCOMPARE(renderFrontmatter({{"b", "one"}, {"description", "d"}, {"a", "two"}}, ""),
             QString("---\ndescription: d\na: two\nb: one\n---\n"));
    // Code point order puts "-x" (0x2D) before "A" (0x41), and both before "b".
    QCOMPARE(renderFrontmatter({{"b", "one"}, {"-x", "two"}, {"A", "three"}}, ""),
             QString("---\n-x: two\nA: three\nb: one\n---\n"));
    QCOMPARE(renderFrontmatter({{"q", "\"hi\""}}, ""), QString("---\nq: \"\\\"hi\\\"\"\n---\n"));
}

void TestFrontmatter::renderKeyOrderIsCodePointOrder() {
    // U+1F600 lies above U+FF21 as a scalar, although its UTF-16 units sort first.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    const QString fullwidth = QString::fromUcs4(U"\uFF21");
    // frontmatterKeyOrder acts as a strict less-than: equal keys are not less, and name and
    // description sort before every other key.
    QVERIFY(frontmatterKeyOrder(fullwidth, astral));
    QVERIFY(!frontmatterKeyOrder(astral, fullwidth));
    QVERIFY(!frontmatterKeyOrder("name", "name"));
    QVERIFY(frontmatterKeyOrder("name", "description"));
    QVERIFY(frontmatterKeyOrder("description", "a"));
    QCOMPARE(renderFrontmatter({{astral, "one"}, {fullwidth, "two"}}, ""),
             "---\n" + fullwidth + ": two\n" + astral + ": one\n---\n");
}

void TestFrontmatter::renderWritesLineBreaksAsABlock_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    // A value that contains any line break is written as a "|-" block indented by two spaces, so
    // injected text like "name: evil" stays inside the value.
    QTest::newRow("lf") << "x\nallowed-tools: Bash"
                        << "|-\n  x\n  allowed-tools: Bash"
                        << "x\nallowed-tools: Bash";
    // CRLF, CR, U+0085, U+2028 and U+2029 each count as a break and read back as "\n".
    QTest::newRow("crlf") << "x\r\nname: evil"
                          << "|-\n  x\n  name: evil"
                          << "x\nname: evil";
    QTest::newRow("cr") << "a\rb"
                        << "|-\n  a\n  b"
                        << "a\nb";
    // Indented by the block, "---" is no longer at column zero, so it cannot close the
    // frontmatter.
    QTest::newRow("closing delimiter") << "a\n---\nname: evil"
                                       << "|-\n  a\n  ---\n  name: evil"
                                       << "a\n---\nname: evil";
    QTest::newRow("next line") << QString::fromUtf8("a\u0085b") << "|-\n  a\n  b"
                               << "a\nb";
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << "|-\n  a\n  b"
                                    << "a\nb";
    QTest::newRow("paragraph separator") << QString::fromUtf8("a\u2029b") << "|-\n  a\n  b"
                                         << "a\nb";
}

void TestFrontmatter::renderWritesLineBreaksAsABlock() {
    QFETCH(QString, description);
    QFETCH(QString, written);
    QFETCH(QString, read);
    const QString document =
        renderFrontmatter({{"name", "safe"}, {"description", description}}, "Body");
    QCOMPARE(document, "---\nname: safe\ndescription: " + written + "\n---\nBody");
    const ParsedDocument parsed = parseFrontmatter(document);
    QCOMPARE(parsed.frontmatter, (Map{{"name", "safe"}, {"description", read}}));
    QCOMPARE(parsed.body, QString("Body"));
}

void TestFrontmatter::renderedForm_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    // Each row renders a one-key map {"d": value} and compares the exact line written for it.
    QTest::newRow("plain words") << "Extract text from PDFs."
                                 << "d: Extract text from PDFs.\n";
    QTest::newRow("slug") << "2fa-helper"
                          << "d: 2fa-helper\n";
    // These rows are quoted. Inner quotes and backslashes are escaped as \" and \\.
    QTest::newRow("inner quotes and hash") << "a \"b\" c#d"
                                           << "d: \"a \\\"b\\\" c#d\"\n";
    QTest::newRow("backslashes") << "C:\\Users\\me: handled"
                                 << "d: \"C:\\\\Users\\\\me: handled\"\n";
    // Words that YAML would read as a boolean or a date are quoted, so they stay text.
    QTest::newRow("boolean word") << "Yes"
                                  << "d: \"Yes\"\n";
    QTest::newRow("date") << "2024-01-31"
                          << "d: \"2024-01-31\"\n";
    QTest::newRow("empty") << ""
                           << "d: \"\"\n";
    // The literal is split after \x1B because a hex escape takes every hex digit that follows, and
    // 'c' is one. The bell, escape and U+FEFF are dropped, leaving "abc".
    QTest::newRow("control characters left out") << QString("a\ab\x1B"
                                                            "c") +
                                                        QChar(0xFEFF)
                                                 << "d: abc\n";
    QTest::newRow("lines") << "one\ntwo"
                           << "d: |-\n  one\n  two\n";
    // An empty line inside a block is written with no indentation.
    QTest::newRow("empty lines inside") << "one\n\ntwo"
                                        << "d: |-\n  one\n\n  two\n";
    // When the first line starts with spaces, the indent indicator 2 is written, so those spaces
    // survive as content: "  one" becomes "    one".
    QTest::newRow("indented first line") << "  one\ntwo"
                                         << "d: |2-\n    one\n  two\n";
    // One final break uses "|". Several, or only breaks, use "|+" and write each extra break as an
    // empty line.
    QTest::newRow("one final break") << "one\ntwo\n"
                                     << "d: |\n  one\n  two\n";
    QTest::newRow("final breaks") << "one\n\n\n"
                                  << "d: |+\n  one\n\n\n";
    QTest::newRow("breaks only") << "\n\n"
                                 << "d: |+\n\n\n";
}

void TestFrontmatter::renderedForm() {
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(renderFrontmatter({{"d", value}}, ""), "---\n" + written + "---\n");
}

namespace {

// The frontmatter block of a document as YAML reads it, or the parser's complaint.
YAML::Node yamlFrontmatter(const QString& document) {
    // start skips the opening "---" line. Searching from start - 1 also finds a closing line right
    // after the opening one. For "---\nname: a\n---\nBody", start is 4 and end is 11, so mid(4, 8)
    // is "name: a\n".
    const qsizetype start = document.indexOf(u'\n') + 1;
    const qsizetype end = document.indexOf(QStringLiteral("\n---\n"), start - 1);
    // YAML::Load throws YAML::Exception on input it cannot parse; the caller catches it.
    return YAML::Load(document.mid(start, end + 1 - start).toStdString());
}

// A scalar YAML resolves to something other than text: null, a boolean or a number.
bool readsAsAnotherType(const YAML::Node& node) {
    if (node.IsNull())
        return true;
    if (node.Tag() != "?")
        return false; // quoted or a block: always text
    // The decode attempts run in order: boolean, then double, then integer. Any success means YAML
    // would resolve the scalar as a type other than text.
    bool flag = false;
    double number = 0;
    long long integer = 0;
    return YAML::convert<bool>::decode(node, flag) || YAML::convert<double>::decode(node, number) ||
           YAML::convert<long long>::decode(node, integer);
}

} // namespace

void TestFrontmatter::writtenValueReadsTheSameInYaml_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("read"); // as YAML and Vesk read it back

    // Adds a row whose value must read back unchanged.
    auto same = [](const char* name, const QString& value) {
        QTest::newRow(name) << value << value;
    };
    same("bracket first", "[Beta] Extract text");
    same("single quotes first", "'Quoted' first");
    same("dash first", "- a dash first");
    same("asterisk first", "*Important* read this");
    same("yes", "yes");
    same("off", "OFF");
    same("null word", "null");
    same("tilde", "~");
    same("decimal", "1.0");
    same("integer", "42");
    same("hexadecimal", "0x1F");
    same("infinity", "-.inf");
    same("comment", "Tags this skill #beta");
    same("backslashes inside quotes", "C:\\Users\\me: handled");
    same("trailing backslash", "ends with \\");
    same("escaped quote text", "say \\\"x\\\" now");
    same("double quotes", "\"wrapped\"");
    same("colon space", "Use when: the user asks");
    same("empty", "");
    same("leading and trailing spaces", "  padded  ");
    same("leading no-break space", QString::fromUtf8("\u00a0nbsp"));
    same("tab inside", "tab\tinside");
    // Each YAML indicator character at the start of a value must not turn it into a flow
    // collection, alias, tag, anchor, block or comment.
    for (const char* first : {"%", "@", "!", "&", ">", "|", "{", "?", ",", "`", "#"})
        QTest::newRow(qPrintable(QString("leading %1").arg(first)))
            << QString(first) + "x y" << QString(first) + "x y";
    same("only dashes", "---");
    same("plain text", "Extract text from PDFs.");
    same("multi-line with a delimiter", "First line\n---\nname: evil");
    same("multi-line with a comment line", "First\n# not a comment\n  indented");
    same("multi-line indented first", "  indented\nnext");
    same("multi-line tab first", "\tTabbed\nnext");
    same("multi-line blank-looking line", "above\n   \nbelow");
    same("multi-line blank-looking first line", "   \nbelow");
    same("multi-line no-break space first", QString::fromUtf8("\u00a0spaced\nnext"));
    same("multi-line leading break", "\nafter a break");
    same("one final break", "text\n");
    same("final breaks", "text\n\n\n");
    same("breaks only", "\n\n");
    // Line breaks read back as "\n", and control characters are dropped: "bell\a rings" becomes
    // "bell rings".
    QTest::newRow("crlf") << "a\r\nb"
                          << "a\nb";
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << "a\nb";
    QTest::newRow("control character") << "bell\a rings"
                                       << "bell rings";
}

void TestFrontmatter::writtenValueReadsTheSameInYaml() {
    QFETCH(QString, value);
    QFETCH(QString, read);

    // Written alone, and into a document whose other lines stay as they are.
    const QString base = "---\nname: old\ndescription: |-\n  old text\n   \n\nlicense: MIT\n"
                         "metadata:\n  owner: me\n---\nOld body\n";
    const QStringList documents{
        renderFrontmatter({{"name", "check"}, {"description", value}}, "Body\n"),
        updateFrontmatter(base, {{"name", "check"}, {"description", value}}, "Body\n"),
    };
    for (const QString& document : documents) {
        YAML::Node yaml;
        // QFAIL returns from the test function, so the node is never used when loading fails.
        try {
            yaml = yamlFrontmatter(document);
        } catch (const YAML::Exception& error) {
            QFAIL(qPrintable(QString("%1 in\n%2").arg(error.what(), document)));
        }
        const YAML::Node description = yaml["description"];
        // The description must be a scalar and must not resolve to null, a boolean or a number;
        // otherwise a YAML reader would not get the text.
        QVERIFY2(description.IsScalar() && !readsAsAnotherType(description), qPrintable(document));
        QCOMPARE(QString::fromStdString(description.Scalar()), read);
        QCOMPARE(QString::fromStdString(yaml["name"].Scalar()), QString("check"));

        const ParsedDocument parsed = parseFrontmatter(document);
        QCOMPARE(parsed.frontmatter.value("description"), read);
        QCOMPARE(parsed.frontmatter.value("name"), QString("check"));
        QCOMPARE(parsed.body, QString("Body\n"));
        // Only the updated document has license and metadata; they must come through the rewrite
        // untouched.
        if (document != documents.first()) {
            QCOMPARE(QString::fromStdString(yaml["license"].Scalar()), QString("MIT"));
            QCOMPARE(QString::fromStdString(yaml["metadata"]["owner"].Scalar()), QString("me"));
            QCOMPARE(parsed.frontmatter.value("license"), QString("MIT"));
        }
    }
}

void TestFrontmatter::updateDropsBlankLinesABlockWouldTakeIn() {
    const QString document = "---\nname: n\ndescription: old\n\n   \nlicense: MIT\n---\n";
    // The new value ends in breaks, so it becomes a "|+" block, and the old empty and
    // whitespace-only lines after it are dropped, since the block would otherwise read them as
    // extra breaks.
    QCOMPARE(updateFrontmatter(document, {{"description", "one\ntwo\n\n"}}, ""),
             QString("---\nname: n\ndescription: |+\n  one\n  two\n\nlicense: MIT\n---\n"));
    // A value on one line leaves them.
    QCOMPARE(updateFrontmatter(document, {{"description", "one"}}, ""),
             QString("---\nname: n\ndescription: one\n\n   \nlicense: MIT\n---\n"));
}

void TestFrontmatter::roundTrip_data() {
    QTest::addColumn<Map>("map");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain") << Map{{"name", "a"}, {"description", "b"}} << "Body\n";
    // The backslash-quote pairs are literal text that must survive escaping and unescaping.
    QTest::newRow("escaped quotes") << Map{{"name", "say \\\"x\\\""}} << "";
    QTest::newRow("quotes") << Map{{"description", "\"hi\""}, {"x", "a \"b\" c"}} << "B";
    QTest::newRow("trailing backslash") << Map{{"description", "ends with \\"}} << "";
    QTest::newRow("colon") << Map{{"description", "Does: things: twice"}} << "\n\nx\n";
    QTest::newRow("empty values") << Map{{"name", ""}, {"description", ""}, {"k", ""}} << "";
    QTest::newRow("unicode") << Map{{"name", QString::fromUtf8("Überblick 日本")},
                                    {QString::fromUcs4(U"\U0001F600"), "smile"}}
                             << QString::fromUtf8("Tschüss\n");
    // Only the first block is frontmatter, so a body that starts with its own delimiters must come
    // back unchanged.
    QTest::newRow("body looks like frontmatter") << Map{{"name", "n"}} << "---\nname: other\n---\n";
}

void TestFrontmatter::roundTrip() {
    QFETCH(Map, map);
    QFETCH(QString, body);
    QString document = renderFrontmatter(map, body);
    // Three cycles of parse and render must each return the original map and body, so the output
    // is stable.
    for (int round = 0; round < 3; ++round) {
        const ParsedDocument read = parseFrontmatter(document);
        QCOMPARE(read.frontmatter, map);
        QCOMPARE(read.body, body);
        document = renderFrontmatter(read.frontmatter, read.body);
    }
}

void TestFrontmatter::slug_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("slug");
    // Letters are lowercased, each run of other characters becomes one hyphen, and hyphens at
    // either end are trimmed.
    QTest::newRow("words") << "My Skill"
                           << "my-skill";
    QTest::newRow("spaces and punctuation") << "  Hello,  World!  "
                                            << "hello-world";
    QTest::newRow("symbols") << "Q&A: Tips (part 2)"
                             << "q-a-tips-part-2";
    QTest::newRow("already a slug") << "already-a-slug"
                                    << "already-a-slug";
    QTest::newRow("underscores and hyphens") << "a__b--c"
                                             << "a-b-c";
    QTest::newRow("umlaut") << QString::fromUtf8("Überblick 2") << QString::fromUtf8("überblick-2");
    QTest::newRow("japanese") << QString::fromUtf8("日本語スキル")
                              << QString::fromUtf8("日本語スキル");
    // Unicode numbers such as fractions, superscripts and Roman numerals are kept like digits.
    QTest::newRow("fraction") << QString::fromUtf8("½ cup") << QString::fromUtf8("½-cup");
    QTest::newRow("superscript digit")
        << QString::fromUtf8("x² plot") << QString::fromUtf8("x²-plot");
    QTest::newRow("roman numeral") << QString::fromUtf8("Part Ⅻ") << QString::fromUtf8("part-ⅻ");
    QTest::newRow("dotted capital I")
        << QString::fromUtf8("\u0130stanbul") << QString::fromUtf8("i\u0307stanbul");
    QTest::newRow("combining mark")
        << QString::fromUtf8("Cafe\u0301 Bar") << QString::fromUtf8("cafe\u0301-bar");
    // Astral letters are lowercased as whole code points, not as separate UTF-16 units.
    QTest::newRow("astral letter")
        << QString::fromUcs4(U"\U00010400 Deseret") << QString::fromUcs4(U"\U00010428-deseret");
    // When nothing is left, the slug becomes "untitled-skill"; emoji act as separators.
    QTest::newRow("emoji only") << QString::fromUcs4(U"\U0001F600\U0001F680") << "untitled-skill";
    QTest::newRow("emoji between words") << QString::fromUcs4(U"go\U0001F680now") << "go-now";
    QTest::newRow("empty") << ""
                           << "untitled-skill";
    QTest::newRow("hyphens only") << "---"
                                  << "untitled-skill";
}

void TestFrontmatter::slug() {
    QFETCH(QString, name);
    QFETCH(QString, slug);
    QCOMPARE(slugify(name), slug);
}

void TestFrontmatter::hash_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    // The digest is expected as 64 lowercase hex characters.
    QTest::newRow("empty") << ""
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << "abc"
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("two blocks")
        << "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
        << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    // The text is hashed as its UTF-8 bytes, so the two-byte "Ü" affects the result.
    QTest::newRow("utf-8 bytes")
        << QString::fromUtf8("Überblick\n")
        << "b41fb66f6f7b0cf9a6835f1d94d7371b6e0c0c800011ce7e56a451112f0bdce3";
}

void TestFrontmatter::hash() {
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(sha256Hex(text), digest);
    // The hash is taken before line ends are normalised.
    QVERIFY(sha256Hex(text + "\r\n") != sha256Hex(text + "\n"));
}

// The Q_OBJECT class is declared in this source file, so the moc output must be included here.
// QTEST_GUILESS_MAIN provides a main that needs no GUI.
QTEST_GUILESS_MAIN(TestFrontmatter)
#include "tst_frontmatter.moc"
