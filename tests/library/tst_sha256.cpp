/*
 * Tests Sha256 against known digests, once through the one-shot hexDigest and once through a
 * running hash fed in pieces with addData and read with result.
 */
#include "library/Sha256.h"

#include <QTest>

#include <algorithm>

class TestSha256 : public QObject {
    Q_OBJECT

private slots:
    void knownDigests_data();
    void knownDigests();
};

namespace {

// About 2 KB of text in two- to four-byte UTF-8 characters as well as ASCII.
QByteArray multibyteText() {
    QByteArray text;
    // Whole lines are appended until the text reaches 2048 bytes; each line mixes ASCII with two-,
    // three- and four-byte characters.
    for (int i = 0; text.size() < 2048; ++i)
        text += QString::fromUtf8("Grüße %1, 世界 🎉\n").arg(i).toUtf8();
    return text;
}

} // namespace

void TestSha256::knownDigests_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QByteArray()
                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << QByteArray("abc")
                         << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("2 KB multibyte")
        << multibyteText() << "e832119e3c5a4fbda9a7017edcb9625c57d5c25a072e8106ca8d2e866f74d518";
}

void TestSha256::knownDigests() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, digest);
    QCOMPARE(Sha256::hexDigest(bytes), digest);

    // Fed in uneven pieces, the running hash gives the same digest.
    Sha256 running;
    // Pieces of 7 bytes cut across multibyte characters, and the last piece is shorter; empty
    // input adds nothing, so result is checked on no data.
    for (qsizetype start = 0; start < bytes.size(); start += 7)
        running.addData(
            QByteArrayView(bytes).sliced(start, std::min<qsizetype>(7, bytes.size() - start)));
    // result gives raw bytes, which toHex turns into lower-case text to match the expected digest.
    QCOMPARE(QString::fromLatin1(running.result().toHex()), digest);
}

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
