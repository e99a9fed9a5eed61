#pragma once

#include <QMap>
#include <QString>

// The flat key-value map of a skill document's frontmatter block. Its own order carries no
// meaning; the writer orders the keys with frontmatterKeyOrder.
using FrontmatterMap = QMap<QString, QString>;

struct ParsedDocument {
    FrontmatterMap frontmatter;
    QString body;

    bool operator==(const ParsedDocument&) const = default;
};

// Splits a SKILL.md text into its frontmatter map and its markdown body. A value in double
// quotes loses them, with `\\` and `\"` read as `\` and `"`. A value written as a block scalar
// (`|` or `>`, optionally with `-` or `+` and an indentation digit) is read from its indented
// lines.
ParsedDocument parseFrontmatter(const QString& text);

// Writes a document: the frontmatter block (name, description, then the other keys in
// code-point order) followed by the body; an empty map gives the body alone.
//
// Agent tools read the block with real YAML parsers, so each value is written the way YAML
// reads back as the same text: bare when that is safe, else in double quotes with `\` and `"`
// escaped, and a value with line breaks as a literal block (`|-`) of indented lines. Line
// breaks are written as line feeds, and the few characters no YAML file may hold (control
// characters, the byte-order mark) are left out.
QString renderFrontmatter(const FrontmatterMap& frontmatter, const QString& body);

// Gives `document` with the values of `changes` written in and its body replaced. Each changed
// key's top-level line, with the indented lines and list items that continue it, becomes its
// entry in the writer's form, in its place; every other line of the block stays as it was,
// byte for byte, except blank lines right after an entry written as a block, which would join
// it. A changed key without a line of its own is inserted after the entry of the changed key
// written before it, else at the top. A document without a frontmatter block gets
// renderFrontmatter(changes, body).
QString updateFrontmatter(const QString& document, const FrontmatterMap& changes,
                          const QString& body);

// True when `first` is written before `second`.
bool frontmatterKeyOrder(const QString& first, const QString& second);

// The folder-name form of a skill name.
QString slugify(const QString& name);

// The content hash: lower-case hexadecimal SHA-256 of the text's UTF-8 bytes.
QString sha256Hex(const QString& text);
