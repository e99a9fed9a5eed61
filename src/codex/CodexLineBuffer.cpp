/*
 * Keeps the unfinished tail of the stream between calls. clear drops the tail along with its
 * search position, so the next append starts fresh.
 */
#include "codex/CodexLineBuffer.h"

void CodexLineBuffer::append(const QByteArray& bytes, const LineHandler& handleLine) {
    m_buffer.append(bytes);
    qsizetype start = 0;
    qsizetype searchFrom = m_searchedBytes;
    qsizetype end = 0;
    while ((end = m_buffer.indexOf('\n', searchFrom)) >= 0) {
        qsizetype length = end - start;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        if (length > 0)
            handleLine(m_buffer.mid(start, length));
        start = end + 1;
        searchFrom = start;
    }
    // Only the unterminated tail is left, and all of it was just searched, so the next call
    // resumes at its end.
    m_buffer.remove(0, start);
    m_searchedBytes = m_buffer.size();
}

void CodexLineBuffer::clear() {
    m_buffer.clear();
    m_searchedBytes = 0;
}
