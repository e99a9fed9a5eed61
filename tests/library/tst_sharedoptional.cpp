#include "library/SharedOptional.h"

#include <QStringList>
#include <QTest>

class TestSharedOptional : public QObject {
    Q_OBJECT

private slots:
    void changingOneCopyLeavesTheOthers();
    void equalityComparesValues();
    void emptyHolder();
    void partOfAnOwnerIsSharedAndNeverWritten();
};

void TestSharedOptional::changingOneCopyLeavesTheOthers() {
    SharedOptional<QStringList> original(QStringList{"a"});
    SharedOptional<QStringList> copy = original;
    const SharedOptional<QStringList> reader = original;

    copy->append("b");
    QCOMPARE(*original, QStringList{"a"});
    QCOMPARE(*copy, QStringList({"a", "b"}));

    // A value no other holder shares is changed in place.
    const QStringList* before = &*std::as_const(copy);
    (*copy)[0] = "c";
    QCOMPARE(&*std::as_const(copy), before);
    QCOMPARE(*copy, QStringList({"c", "b"}));

    original = QStringList{"d"};
    QCOMPARE(*reader, QStringList{"a"});
}

void TestSharedOptional::equalityComparesValues() {
    const SharedOptional<QString> a(QStringLiteral("same"));
    const SharedOptional<QString> b(QStringLiteral("same"));
    const SharedOptional<QString> c(QStringLiteral("other"));
    QVERIFY(a == b);
    QVERIFY(!(a == c));
    QVERIFY(!(a == SharedOptional<QString>()));
    QVERIFY(SharedOptional<QString>() == SharedOptional<QString>(std::optional<QString>()));
    QVERIFY(SharedOptional<QString>() == std::nullopt);
}

void TestSharedOptional::emptyHolder() {
    SharedOptional<QString> empty;
    QVERIFY(!empty);
    QVERIFY(!empty.toOptional());
    empty = QStringLiteral("now");
    QCOMPARE(empty.toOptional(), std::optional<QString>(QStringLiteral("now")));
    empty = std::nullopt;
    QVERIFY(!empty.has_value());
}

// The holder of a part keeps the owner alive instead of copying the part, and a write through it
// copies the part even when no other holder shares it: the owner may share its memory further.
void TestSharedOptional::partOfAnOwnerIsSharedAndNeverWritten() {
    const QList<QStringList> list{{"a"}, {"b"}};
    SharedOptional<QStringList> part;
    {
        const SharedParts<QList<QStringList>> owner(list);
        part = SharedOptional<QStringList>(owner, owner->at(1));
        QCOMPARE(&*std::as_const(part), &owner->at(1));
    }
    QCOMPARE(*std::as_const(part), QStringList{"b"});

    part->append("c");
    QCOMPARE(*std::as_const(part), QStringList({"b", "c"}));
    QCOMPARE(list, (QList<QStringList>{{"a"}, {"b"}}));

    // The copy is the holder's own, changed in place from now on.
    const QStringList* own = &*std::as_const(part);
    (*part)[0] = "d";
    QCOMPARE(&*std::as_const(part), own);
    QCOMPARE(*std::as_const(part), QStringList({"d", "c"}));
}

QTEST_GUILESS_MAIN(TestSharedOptional)
#include "tst_sharedoptional.moc"
