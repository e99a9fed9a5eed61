/*
 * Tests Rollback, which records undo steps with add and runs them newest first from undo,
 * returning a message that begins with the failure text it was given. A step whose undo throws
 * VeskError is reported in that message by its description and the error text, and the steps after
 * it still run. After undo or dismiss, the recorded steps are gone, so a later undo runs nothing.
 */
#include "library/Rollback.h"
#include "library/VeskError.h"

#include <QTest>

class TestRollback : public QObject {
    Q_OBJECT

private slots:
    void undoesNewestFirst() {
        QStringList order;
        Rollback rollback;
        rollback.add(QStringLiteral("first"), [&] { order.append(QStringLiteral("first")); });
        rollback.add(QStringLiteral("second"), [&] { order.append(QStringLiteral("second")); });
        // When every step succeeds, undo returns the failure text unchanged.
        QCOMPARE(rollback.undo(QStringLiteral("Copy failed.")), QStringLiteral("Copy failed."));
        QCOMPARE(order, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        // Nothing is undone twice.
        QCOMPARE(rollback.undo(QStringLiteral("Again.")), QStringLiteral("Again."));
        QCOMPARE(order.size(), 2);
    }

    void stepsThatCannotBeUndoneAreReportedAndTheRestStillRun() {
        bool laterUndone = false;
        Rollback rollback;
        rollback.add(QStringLiteral("The folder /home/u/.cursor/skills could not be removed"),
                     [] { throw VeskError(QStringLiteral("Permission denied")); });
        rollback.add(QStringLiteral("The link /home/u/.codex/skills/pdf could not be removed"),
                     [] { throw VeskError(QStringLiteral("Read-only file system")); });
        // Added last, so it runs first; it succeeds and adds nothing to the message.
        rollback.add(QStringLiteral("unused"), [&] { laterUndone = true; });
        // Each failing step adds a blank line, its description, a colon and the VeskError text;
        // the link step was added after the folder step, so it is undone and reported first.
        QCOMPARE(rollback.undo(QStringLiteral("A different skill already exists.")),
                 QStringLiteral("A different skill already exists.\n\n"
                                "The link /home/u/.codex/skills/pdf could not be removed: "
                                "Read-only file system\n\n"
                                "The folder /home/u/.cursor/skills could not be removed: "
                                "Permission denied"));
        QVERIFY(laterUndone);
    }

    void dismissedStepsStayDone() {
        bool undone = false;
        Rollback rollback;
        rollback.add(QStringLiteral("step"), [&] { undone = true; });
        // dismiss forgets the step without running it.
        rollback.dismiss();
        QCOMPARE(rollback.undo(QStringLiteral("Later failure.")), QStringLiteral("Later failure."));
        QVERIFY(!undone);
    }
};

QTEST_GUILESS_MAIN(TestRollback)
#include "tst_rollback.moc"
