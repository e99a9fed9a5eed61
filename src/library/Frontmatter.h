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

// Splits a SKILL.md text into its frontmatter map and its markdown body.
ParsedDocument parseFrontmatter(const QString& text);

// Writes a document: the frontmatter block (name, description, then the other keys in
// code-point order) followed by the body; an empty map gives the body alone.
QString renderFrontmatter(const FrontmatterMap& frontmatter, const QString& body);

// True when `first` is written before `second`.
bool frontmatterKeyOrder(const QString& first, const QString& second);

// The folder-name form of a skill name.
QString slugify(const QString& name);

// The content hash: lower-case hexadecimal SHA-256 of the text's UTF-8 bytes.
QString sha256Hex(const QString& text);
