// A stand-in for `codex app-server` that plays a script of expected lines and canned output.
//
// FAKE_CODEX_SCRIPT names a JSON file {"runs": [[step, ...], ...]}; each launch plays the next
// run. Steps:
//   {"expect": {...}}                 read one line; every member given must match
//   {"expect": {...}, "exact": true}  read one line; it must be exactly this object
//   {"send": "text"}                  write the text as it is (no line feed is added)
//   {"sendBase64": "..."}             write these bytes
//   ... either send may add "to": "stderr"
//   {"pauseMs": n}                    wait, so that the client reads separate chunks
//   {"awaitFile": "path"}             wait until the test makes this file
//   {"exit": n}                       end with this exit code
// After the last step the program reads until its input closes, then exits with 0. A line
// that does not match ends it with exit code 97, its input closing early with 98.
//
// FAKE_CODEX_TRANSCRIPT, when set, receives every line read, one per line.
// FAKE_CODEX_LAUNCHES, when set, receives one JSON line per launch: the working directory, the
// number of entries in it, and the arguments. Its line count chooses the run.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

QByteArray environmentPath(const char* name) {
    return qgetenv(name);
}

void appendLine(const QByteArray& path, const QByteArray& line) {
    if (path.isEmpty())
        return;
    QFile file(QFile::decodeName(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line);
        file.write("\n");
    }
}

int recordLaunch(const QStringList& arguments) {
    const QByteArray path = environmentPath("FAKE_CODEX_LAUNCHES");
    int earlierLaunches = 0;
    if (!path.isEmpty()) {
        QFile file(QFile::decodeName(path));
        if (file.open(QIODevice::ReadOnly))
            earlierLaunches = static_cast<int>(file.readAll().count('\n'));
    }
    const QDir workingDirectory = QDir::current();
    const QJsonObject record{
        {QStringLiteral("cwd"), workingDirectory.absolutePath()},
        {QStringLiteral("cwdEntryCount"),
         static_cast<int>(
             workingDirectory.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size())},
        {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}};
    appendLine(path, QJsonDocument(record).toJson(QJsonDocument::Compact));
    return earlierLaunches;
}

bool readLine(QByteArray& line) {
    std::string text;
    if (!std::getline(std::cin, text))
        return false;
    line = QByteArray::fromStdString(text);
    appendLine(environmentPath("FAKE_CODEX_TRANSCRIPT"), line);
    return true;
}

bool matches(const QByteArray& line, const QJsonObject& pattern, bool exact) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return false;
    const QJsonObject message = document.object();
    if (exact)
        return message == pattern;
    for (auto it = pattern.constBegin(); it != pattern.constEnd(); ++it) {
        if (!message.contains(it.key()) || message.value(it.key()) != it.value())
            return false;
    }
    return true;
}

void write(const QJsonObject& step, const QByteArray& bytes) {
    FILE* stream = step.value(QStringLiteral("to")).toString() == u"stderr" ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int run = recordLaunch(application.arguments().mid(1));

    QFile scriptFile(QFile::decodeName(environmentPath("FAKE_CODEX_SCRIPT")));
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        std::fputs("fake app-server: no script\n", stderr);
        return 96;
    }
    const QJsonArray runs =
        QJsonDocument::fromJson(scriptFile.readAll()).object().value(u"runs").toArray();
    const QJsonArray steps = runs.at(run).toArray();

    QByteArray line;
    for (const QJsonValue& value : steps) {
        const QJsonObject step = value.toObject();
        if (step.contains(u"expect")) {
            if (!readLine(line)) {
                std::fputs("fake app-server: input closed early\n", stderr);
                return 98;
            }
            const QJsonObject pattern = step.value(u"expect").toObject();
            if (!matches(line, pattern, step.value(u"exact").toBool())) {
                const QByteArray expected = QJsonDocument(pattern).toJson(QJsonDocument::Compact);
                std::fprintf(stderr, "fake app-server: expected %s, read %s\n",
                             expected.constData(), line.constData());
                return 97;
            }
        } else if (step.contains(u"send")) {
            write(step, step.value(u"send").toString().toUtf8());
        } else if (step.contains(u"sendBase64")) {
            write(step, QByteArray::fromBase64(step.value(u"sendBase64").toString().toLatin1()));
        } else if (step.contains(u"pauseMs")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.value(u"pauseMs").toInt()));
        } else if (step.contains(u"awaitFile")) {
            const QString path = step.value(u"awaitFile").toString();
            while (!QFile::exists(path))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (step.contains(u"exit")) {
            return step.value(u"exit").toInt();
        }
    }
    while (readLine(line)) {
    }
    return 0;
}
