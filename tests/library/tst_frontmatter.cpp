#include "library/Frontmatter.h"

#include <QTest>

class TestFrontmatter : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseCrLfMatchesLf();
    void parseBlockScalar_data();
    void parseBlockScalar();
    void render();
    void updateKeepsEveryOtherLine();
    void update_data();
    void update();
    void renderKeyOrderIsCodePointOrder();
    void renderKeepsEveryValueOnOneLine_data();
    void renderKeepsEveryValueOnOneLine();
    void roundTrip_data();
    void roundTrip();
    void slug_data();
    void slug();
    void hash_data();
    void hash();
};

using Map = FrontmatterMap;
Q_DECLARE_METATYPE(FrontmatterMap)

void TestFrontmatter::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Map>("frontmatter");
    QTest::addColumn<QString>("body");

    QTest::newRow("empty text") << "" << Map{} << "";
    QTest::newRow("name and description")
        << "---\nname: Foo\ndescription: Bar\n---\nBody\n"
        << Map{{"name", "Foo"}, {"description", "Bar"}} << "Body\n";
    QTest::newRow("crlf line ends") << "---\r\nname: Foo\r\ndescription: Bar\r\n---\r\nBody\r\n"
                                    << Map{{"name", "Foo"}, {"description", "Bar"}} << "Body\n";
    QTest::newRow("lone cr stays") << "---\nname: Foo\n---\na\rb" << Map{{"name", "Foo"}} << "a\rb";
    QTest::newRow("no closing line") << "---\nname: Foo\n" << Map{} << "---\nname: Foo\n";
    QTest::newRow("opening line with trailing space")
        << "--- \nname: Foo\n---\nBody" << Map{} << "--- \nname: Foo\n---\nBody";
    QTest::newRow("opening line with leading space")
        << " ---\nname: Foo\n---\nBody" << Map{} << " ---\nname: Foo\n---\nBody";
    QTest::newRow("leading blank line") << "\n---\nname: Foo\n---\n"
                                        << Map{} << "\n---\nname: Foo\n---\n";
    QTest::newRow("two delimiters only") << "---\n---" << Map{} << "";
    QTest::newRow("delimiters then newline") << "---\n---\n" << Map{} << "";
    QTest::newRow("empty value") << "---\nname:\n---\n" << Map{{"name", ""}} << "";
    QTest::newRow("empty key") << "---\n: value\n---\n" << Map{{"", "value"}} << "";
    QTest::newRow("colon in value") << "---\nratio: 1:2\n---\n" << Map{{"ratio", "1:2"}} << "";
    QTest::newRow("quoted value") << "---\nname: \"Hello\"\n---\n" << Map{{"name", "Hello"}} << "";
    QTest::newRow("lone double quote") << "---\nname: \"\n---\n" << Map{{"name", "\""}} << "";
    QTest::newRow("two double quotes") << "---\nname: \"\"\n---\n" << Map{{"name", ""}} << "";
    QTest::newRow("single quotes kept") << "---\nname: 'Hi'\n---\n" << Map{{"name", "'Hi'"}} << "";
    QTest::newRow("escaped quotes") << "---\nd: \"say \\\"hi\\\"\"\n---\n"
                                    << Map{{"d", "say \"hi\""}} << "";
    QTest::newRow("backslash in bare value kept") << "---\nd: a\\\"b\n---\n"
                                                  << Map{{"d", "a\\\"b"}} << "";
    QTest::newRow("comment and colon-less lines")
        << "---\n# name: Hidden\n  # also: hidden\njust words\nname: Shown\n---\n"
        << Map{{"name", "Shown"}} << "";
    QTest::newRow("indented list item skipped") << "---\ntags:\n  - a\n---\n"
                                                << Map{{"tags", ""}} << "";
    QTest::newRow("indented key read flat") << "---\nmetadata:\n  owner: me\n---\n"
                                            << Map{{"metadata", ""}, {"owner", "me"}} << "";
    QTest::newRow("repeated key keeps later") << "---\nname: A\nname: B\n---\n"
                                              << Map{{"name", "B"}} << "";
    QTest::newRow("tabs and no-break spaces trimmed")
        << QString::fromUtf8("---\n\tname\u00a0: \u00a0Foo\t\n---\n") << Map{{"name", "Foo"}} << "";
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

void TestFrontmatter::parseCrLfMatchesLf() {
    const QString lf = "---\nname: Foo\ndescription: Bar\n---\nLine one\nLine two\n";
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    QCOMPARE(parseFrontmatter(crlf), parseFrontmatter(lf));
}

void TestFrontmatter::parseBlockScalar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Map>("frontmatter");

    const QString lines = "  First line\n  second: line\n\n  Third\n";
    QTest::newRow("literal keeps one final break")
        << "---\ndescription: |\n" + lines + "name: n\n---\n"
        << Map{{"description", "First line\nsecond: line\n\nThird\n"}, {"name", "n"}};
    QTest::newRow("literal strip") << "---\ndescription: |-\n" + lines + "---\n"
                                   << Map{{"description", "First line\nsecond: line\n\nThird"}};
    QTest::newRow("literal keep") << "---\ndescription: |+\n" + lines + "\n---\n"
                                  << Map{{"description", "First line\nsecond: line\n\nThird\n\n"}};
    QTest::newRow("folded") << "---\ndescription: >\n" + lines + "---\n"
                            << Map{{"description", "First line second: line\nThird\n"}};
    QTest::newRow("folded strip keeps more-indented lines")
        << "---\ndescription: >-\n  Intro\n    code()\n  Outro\n---\n"
        << Map{{"description", "Intro\n  code()\nOutro"}};
    QTest::newRow("crlf") << "---\r\ndescription: |-\r\n  a\r\n  b\r\n---\r\n"
                          << Map{{"description", "a\nb"}};
    QTest::newRow("nested block scalar")
        << "---\nmetadata:\n  notes: |-\n    x: 1\n    y\n  owner: me\n---\n"
        << Map{{"metadata", ""}, {"notes", "x: 1\ny"}, {"owner", "me"}};
    QTest::newRow("no lines") << "---\ndescription: |\nname: n\n---\n"
                              << Map{{"description", ""}, {"name", "n"}};
    QTest::newRow("quoted pipe is text") << "---\ndescription: \"|\"\n  a: b\n---\n"
                                         << Map{{"description", "|"}, {"a", "b"}};
    QTest::newRow("pipe with more is text") << "---\ndescription: |x\n---\n"
                                            << Map{{"description", "|x"}};
}

void TestFrontmatter::parseBlockScalar() {
    QFETCH(QString, text);
    QFETCH(Map, frontmatter);
    QCOMPARE(parseFrontmatter(text).frontmatter, frontmatter);
}

void TestFrontmatter::updateKeepsEveryOtherLine() {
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
    const QString updated = updateFrontmatter(
        document, {{"name", "new-name"}, {"description", "Short: now"}}, "New body\n");

    QStringList expected = before;
    expected[2] = "name: new-name";
    expected[3] = "description: \"Short: now\"";
    expected.remove(4, 3);
    QCOMPARE(updated, expected.join("\n") + "\nNew body\n");
}

void TestFrontmatter::update_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no frontmatter") << "Just text\n"
                                    << "Just text\n"
                                    << "---\nname: n\ndescription: d\n---\nJust text\n";
    QTest::newRow("unclosed block") << "---\nname: x\n"
                                    << "b"
                                    << "---\nname: n\ndescription: d\n---\nb";
    QTest::newRow("both missing go first") << "---\nlicense: MIT\n---\n"
                                           << "b"
                                           << "---\nname: n\ndescription: d\nlicense: MIT\n---\nb";
    QTest::newRow("description missing goes after name")
        << "---\nx: 1\nname: old\ny: 2\n---\n"
        << ""
        << "---\nx: 1\nname: n\ndescription: d\ny: 2\n---\n";
    QTest::newRow("name missing goes first") << "---\nx: 1\ndescription: old\n---\n"
                                             << ""
                                             << "---\nname: n\nx: 1\ndescription: d\n---\n";
    QTest::newRow("repeated key written once")
        << "---\nname: a\nx: 1\nname: b\n  more\ndescription: old\n---\n"
        << ""
        << "---\nname: n\nx: 1\ndescription: d\n---\n";
    QTest::newRow("list items under a key") << "---\ndescription:\n- one\n- two\nname: old\n---\n"
                                            << ""
                                            << "---\ndescription: d\nname: n\n---\n";
    QTest::newRow("indented name belongs to its parent")
        << "---\nmeta:\n  name: inner\nname: old\ndescription: old\n---\n"
        << ""
        << "---\nmeta:\n  name: inner\nname: n\ndescription: d\n---\n";
    QTest::newRow("crlf lines keep their ends")
        << "---\r\nname: old\r\nlicense: MIT\r\n---\r\nOld\r\n"
        << "New\n"
        << "---\r\nname: n\r\ndescription: d\r\nlicense: MIT\r\n---\r\nNew\n";
    QTest::newRow("closing line at the end") << "---\nname: old\ndescription: old\n---"
                                             << "Body"
                                             << "---\nname: n\ndescription: d\n---\nBody";
}

void TestFrontmatter::update() {
    QFETCH(QString, document);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    const QString updated =
        updateFrontmatter(document, {{"name", "n"}, {"description", "d"}}, body);
    QCOMPARE(updated, expected);
    const ParsedDocument read = parseFrontmatter(updated);
    QCOMPARE(read.frontmatter.value("name"), QString("n"));
    QCOMPARE(read.frontmatter.value("description"), QString("d"));
    QCOMPARE(read.body, QString(body).replace("\r\n", "\n"));
}

void TestFrontmatter::render() {
    const Map map{
        {"name", "my-skill"}, {"description", "Does: things"}, {"license", "MIT"}, {"Zeta", "z"}};
    QCOMPARE(renderFrontmatter(map, "Hi"),
             QString("---\nname: my-skill\ndescription: \"Does: things\"\nZeta: z\nlicense: MIT\n"
                     "---\nHi"));
    QCOMPARE(renderFrontmatter({}, "Only body\n"), QString("Only body\n"));
    QCOMPARE(renderFrontmatter({{"description", ""}}, ""), QString("---\ndescription: \n---\n"));
    QCOMPARE(renderFrontmatter({{"b", "1"}, {"description", "d"}, {"a", "2"}}, ""),
             QString("---\ndescription: d\na: 2\nb: 1\n---\n"));
    QCOMPARE(renderFrontmatter({{"b", "1"}, {"-x", "2"}, {"A", "3"}}, ""),
             QString("---\n-x: 2\nA: 3\nb: 1\n---\n"));
    QCOMPARE(renderFrontmatter({{"q", "\"hi\""}}, ""), QString("---\nq: \"\\\"hi\\\"\"\n---\n"));
}

void TestFrontmatter::renderKeyOrderIsCodePointOrder() {
    // U+1F600 lies above U+FF21 as a scalar, although its UTF-16 units sort first.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    const QString fullwidth = QString::fromUcs4(U"\uFF21");
    QVERIFY(frontmatterKeyOrder(fullwidth, astral));
    QVERIFY(!frontmatterKeyOrder(astral, fullwidth));
    QVERIFY(!frontmatterKeyOrder("name", "name"));
    QVERIFY(frontmatterKeyOrder("name", "description"));
    QVERIFY(frontmatterKeyOrder("description", "a"));
    QCOMPARE(renderFrontmatter({{astral, "1"}, {fullwidth, "2"}}, ""),
             "---\n" + fullwidth + ": 2\n" + astral + ": 1\n---\n");
}

void TestFrontmatter::renderKeepsEveryValueOnOneLine_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("written");
    QTest::newRow("lf") << "x\nallowed-tools: Bash"
                        << "\"x allowed-tools: Bash\"";
    QTest::newRow("crlf") << "x\r\nname: evil"
                          << "\"x name: evil\"";
    QTest::newRow("cr") << "a\rb"
                        << "a b";
    QTest::newRow("closing delimiter") << "a\n---\nname: evil"
                                       << "\"a --- name: evil\"";
    QTest::newRow("next line") << QString::fromUtf8("a\u0085b") << "a b";
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << "a b";
    QTest::newRow("paragraph separator") << QString::fromUtf8("a\u2029b") << "a b";
}

void TestFrontmatter::renderKeepsEveryValueOnOneLine() {
    QFETCH(QString, description);
    QFETCH(QString, written);
    const QString document =
        renderFrontmatter({{"name", "safe"}, {"description", description}}, "Body");
    QCOMPARE(document, "---\nname: safe\ndescription: " + written + "\n---\nBody");
    const ParsedDocument read = parseFrontmatter(document);
    QCOMPARE(read.frontmatter.keys(), QStringList({"description", "name"}));
    QCOMPARE(read.frontmatter.value("name"), QString("safe"));
    QCOMPARE(read.body, QString("Body"));
}

void TestFrontmatter::roundTrip_data() {
    QTest::addColumn<Map>("map");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain") << Map{{"name", "a"}, {"description", "b"}} << "Body\n";
    QTest::newRow("escaped quotes") << Map{{"name", "say \\\"x\\\""}} << "";
    QTest::newRow("quotes") << Map{{"description", "\"hi\""}, {"x", "a \"b\" c"}} << "B";
    QTest::newRow("trailing backslash") << Map{{"description", "ends with \\"}} << "";
    QTest::newRow("colon") << Map{{"description", "Does: things: twice"}} << "\n\nx\n";
    QTest::newRow("empty values") << Map{{"name", ""}, {"description", ""}, {"k", ""}} << "";
    QTest::newRow("unicode") << Map{{"name", QString::fromUtf8("Überblick 日本")},
                                    {QString::fromUcs4(U"\U0001F600"), "smile"}}
                             << QString::fromUtf8("Tschüss\n");
    QTest::newRow("body looks like frontmatter") << Map{{"name", "n"}} << "---\nname: other\n---\n";
}

void TestFrontmatter::roundTrip() {
    QFETCH(Map, map);
    QFETCH(QString, body);
    QString document = renderFrontmatter(map, body);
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
    QTest::newRow("fraction") << QString::fromUtf8("½ cup") << QString::fromUtf8("½-cup");
    QTest::newRow("superscript digit")
        << QString::fromUtf8("x² plot") << QString::fromUtf8("x²-plot");
    QTest::newRow("roman numeral") << QString::fromUtf8("Part Ⅻ") << QString::fromUtf8("part-ⅻ");
    QTest::newRow("dotted capital I")
        << QString::fromUtf8("\u0130stanbul") << QString::fromUtf8("i\u0307stanbul");
    QTest::newRow("combining mark")
        << QString::fromUtf8("Cafe\u0301 Bar") << QString::fromUtf8("cafe\u0301-bar");
    QTest::newRow("astral letter")
        << QString::fromUcs4(U"\U00010400 Deseret") << QString::fromUcs4(U"\U00010428-deseret");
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
    QTest::newRow("empty") << ""
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << "abc"
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("two blocks")
        << "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
        << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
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

QTEST_GUILESS_MAIN(TestFrontmatter)
#include "tst_frontmatter.moc"
