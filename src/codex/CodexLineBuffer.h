#pragma once

#include <QByteArray>

#include <functional>

// Cuts a stream of bytes into lines as the bytes come: every complete line goes to the handler
// without its line feed and without one carriage return before it; empty lines are skipped. A
// partial last line waits for the bytes that follow; they are searched from where the last search
// ended, so a line costs time in proportion to its length however many reads bring it.
class CodexLineBuffer {
public:
    using LineHandler = std::function<void(const QByteArray& line)>;

    // The handler may clear the buffer; the lines after the one it was given are then dropped.
    void append(const QByteArray& bytes, const LineHandler& handleLine);
    void clear();

private:
    QByteArray m_buffer;
    // The bytes at the front of the buffer already searched: none of them is a line feed.
    qsizetype m_searchedBytes = 0;
};
