/*
 * Checks decodeGeneratedDraft, which turns the text of a model answer into a GeneratedSkillDraft
 * or throws VeskError. The helpers build the answer's JSON text and the expected draft, and
 * decoded folds the exception into a variant so that one data-driven slot can compare drafts and
 * the other exact messages. decodesAnswers covers the wrappings the decoder tolerates, trimming,
 * the frontmatter fallback and dropped entries. rejectsAnswers pins the message for each kind of
 * bad input.
 */
#include "codex/CodexAppServerClientError.h"
#include "codex/RawGeneratedSkillDraft.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

using File = SuggestedSkillSupportingFile;
using Kind = SuggestedSkillSupportingFileKind;

// Writes all five members every time, so a row that passes no notes or files still sends empty
// arrays, which the decoder requires (see the "a missing member" row).
QString answer(const QString& name, const QString& description, const QString& body,
               const QJsonArray& notes = {}, const QJsonArray& files = {}) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"name", name},
                                                       {"description", description},
                                                       {"body", body},
                                                       {"notes", notes},
                                                       {"suggestedSupportingFiles", files}})
                                 .toJson(QJsonDocument::Compact));
}

// The kind goes in as text rather than as a SuggestedSkillSupportingFileKind, so a row can send a
// kind the decoder rejects.
QJsonObject file(const QString& path, const QString& kind, const QString& purpose) {
    return {{"path", path}, {"kind", kind}, {"purpose", purpose}};
}

// The draft, or the error text.
std::variant<GeneratedSkillDraft, QString> decoded(const QString& text) {
    // Only VeskError is turned into text; any other exception escapes decoded and is not compared
    // with a row's message.
    try {
        return decodeGeneratedDraft(text);
    } catch (const VeskError& error) {
        return error.message();
    }
}

// The first three arguments fill the inner braced member, so their order has to match that
// member's declaration.
GeneratedSkillDraft draft(const QString& name, const QString& description, const QString& body,
                          const QStringList& notes = {}, const QList<File>& files = {}) {
    return {{name, description, body}, notes, files};
}

} // namespace

class TestRawGeneratedSkillDraft : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each slot once per row of the table that the matching _data slot fills.
    void decodesAnswers_data();
    void decodesAnswers();
    void rejectsAnswers_data();
    void rejectsAnswers();
};

void TestRawGeneratedSkillDraft::decodesAnswers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<GeneratedSkillDraft>("expected");
    const QString plain = answer("deploy", "Ships it.", "Run the steps.");

    QTest::newRow("the whole text") << plain << draft("deploy", "Ships it.", "Run the steps.");
    QTest::newRow("spaces and line breaks around it")
        << "\n  " + plain + " \n\t" << draft("deploy", "Ships it.", "Run the steps.");
    // The object is still found when prose and a Markdown fence surround it.
    QTest::newRow("prose and a fence around the object")
        << "Here is the skill:\n```json\n" + plain + "\n```\nHope it helps."
        << draft("deploy", "Ships it.", "Run the steps.");
    // A description made only of whitespace trims to empty and is accepted, while a blank name is
    // rejected (see "no name anywhere").
    QTest::newRow("every text trimmed, empty description kept")
        << answer("  deploy \n", " \t", "\n\nRun the steps.\n\n")
        << draft("deploy", "", "Run the steps.");
    // Empty name and description fall back to the frontmatter's values, and the block is cut from
    // the body, so only "# Steps" remains after trimming.
    QTest::newRow("name and description from the body's frontmatter")
        << answer("", "", "---\nname: Deploy Helper\ndescription: Ships it.\n---\n\n# Steps\n")
        << draft("Deploy Helper", "Ships it.", "# Steps");
    QTest::newRow("the answer's own fields win over the frontmatter")
        << answer("deploy", "Own words.", "---\nname: Other\ndescription: Theirs.\n---\nBody")
        << draft("deploy", "Own words.", "Body");
    // This block holds no name or description key, and the body comes back with it unchanged.
    QTest::newRow("a body that opens with a rule keeps its text")
        << answer("deploy", "", "---\nNote: read this first\n---\nThen run it.")
        << draft("deploy", "", "---\nNote: read this first\n---\nThen run it.");
    // Traced: " First note " is trimmed, while "" and " \n " are dropped; the file with no path
    // and the one with a blank purpose are dropped, and the two left have their paths and purposes
    // trimmed.
    QTest::newRow("blank notes and half-empty files dropped")
        << answer("deploy", "d", "b", {" First note ", "", " \n "},
                  {file(" references/a.md ", "reference", " Explains A. "),
                   file("", "script", "No path."), file("scripts/run.sh", "script", "  "),
                   file("assets/logo.svg", "asset", "Shows the logo.")})
        << draft("deploy", "d", "b", {"First note"},
                 {{"references/a.md", Kind::reference, "Explains A."},
                  {"assets/logo.svg", Kind::asset, "Shows the logo."}});
    QTest::newRow("unknown members ignored")
        << R"({"name":"n","description":"","body":"b","notes":[],)"
           R"("suggestedSupportingFiles":[],"extra":1})"
        << draft("n", "", "b");
}

void TestRawGeneratedSkillDraft::decodesAnswers() {
    QFETCH(QString, text);
    QFETCH(GeneratedSkillDraft, expected);
    const auto result = decoded(text);
    // Failing with the decoder's own message makes a row's report say why it was rejected.
    if (const QString* error = std::get_if<QString>(&result))
        QFAIL(qPrintable(*error));
    QCOMPARE(std::get<GeneratedSkillDraft>(result), expected);
}

void TestRawGeneratedSkillDraft::rejectsAnswers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Shared by every row whose text yields no object to parse.
    const QString unexpected("Codex returned a skill response in an unexpected format.");

    // Text made only of whitespace gets its own message, not the unexpected-format one.
    QTest::newRow("spaces only") << " \n\t "
                                 << "Codex returned an empty skill response.";
    QTest::newRow("no braces") << "I could not draft that skill." << unexpected;
    QTest::newRow("closing brace before the opening one") << "} and then {" << unexpected;
    // A lone surrogate has no UTF-8 encoding, so the text between the braces cannot be converted
    // before parsing.
    QTest::newRow("no UTF-8 form between the braces")
        << QString("{\"name\":\"") + QChar(0xD800) + "\"}"
        << "Codex returned a skill response in an unreadable format.";
    // The message carries the JSON parser's error text, and its offset counts from the opening
    // brace, not from the start of the whole answer.
    QTest::newRow("broken JSON between the braces")
        << "Draft: {\"name\": } done"
        << "The skill response is not valid JSON (object is missing after a comma "
           "at offset 10).";
    // Although it has no braces, the text is parsed as JSON and then fails on its type, not with
    // the unexpected-format message.
    QTest::newRow("a JSON array") << "[1, 2]"
                                  << "The skill response is not a JSON object.";
    // A member that is absent gets the same message as one of the wrong type.
    QTest::newRow("a missing member")
        << R"({"name":"n","description":"","body":"b","notes":[]})"
        << R"(The member "suggestedSupportingFiles" must be an array.)";
    QTest::newRow("a note that is not a text")
        << answer("n", "", "b", {1}) << R"(The member "notes" must be an array of strings.)";
    QTest::newRow("a kind outside the three")
        << answer("n", "", "b", {}, {file("x.md", "document", "p")})
        << R"(The member "suggestedSupportingFiles.kind" must be one of reference, script, asset.)";
    // The name is blank and the body has no frontmatter to take one from.
    QTest::newRow("no name anywhere")
        << answer(" ", "d", "Body") << "Codex returned a draft without a skill name.";
    // The name comes from the frontmatter, so the body check is reached, and once the block is cut
    // and trimmed the body is empty.
    QTest::newRow("a body made of frontmatter only")
        << answer("", "", "---\nname: deploy\n---\n \n")
        << "Codex returned a draft without a skill body.";
}

void TestRawGeneratedSkillDraft::rejectsAnswers() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto result = decoded(text);
    // Checking the alternative first turns a decoded draft into a plain failure instead of a
    // std::bad_variant_access from std::get.
    QVERIFY(std::holds_alternative<QString>(result));
    QCOMPARE(std::get<QString>(result), message);
}

QTEST_GUILESS_MAIN(TestRawGeneratedSkillDraft)
#include "tst_rawgeneratedskilldraft.moc"
