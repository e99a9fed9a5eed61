#include "codex/CodexLineBuffer.h"

void CodexLineBuffer::append(const QByteArray& bytes, const LineHandler& handleLine) {
    m_buffer.append(bytes);
    qsizetype start = 0;
    qsizetype end = 0;
    while ((end = m_buffer.indexOf('\n', start)) >= 0) {
        qsizetype length = end - start;
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        if (length > 0)
            handleLine(m_buffer.mid(start, length));
        start = end + 1;
    }
    m_buffer.remove(0, start);
}

void CodexLineBuffer::clear() {
    m_buffer.clear();
}
