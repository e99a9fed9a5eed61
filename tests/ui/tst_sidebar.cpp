/*
 * Tests the sidebar against the model: which destination buttons it builds, which one stays
 * checked as the selected destination changes from either side, how the search field and the
 * catalog's search text follow each other, and that the header picks skills. Each test shows a new
 * SidebarView over a model made fresh in init.
 */
#include "WidgetTestSupport.h"

#include "model/SkillCatalog.h"
#include "support/ModelFixture.h"
#include "ui/shell/SidebarView.h"

#include <QLineEdit>
#include <QTest>

class TestSidebar : public QObject, public ModelFixture {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetTest::setUpApplication(); }
    // Runs before every test, so no selection or search text carries over from an earlier test.
    void init() {
        setUpFixture();
        model = makeModel();
    }
    void cleanup() { tearDownFixture(); }

    void fiveDestinationsOneChecked();
    void searchWritesEveryEditUntrimmed();
    void headerSelectsSkills();

private:
    // The name and title lists below are compared in the order this returns.
    QList<SidebarDestinationButton*> buttons(const SidebarView& view) const {
        return view.findChildren<SidebarDestinationButton*>();
    }
};

void TestSidebar::fiveDestinationsOneChecked() {
    // Flags hide no destination.
    model->setExperiment(ExperimentFlag::githubSources, false);
    SidebarView view(*model, model->catalog());
    view.show();
    QCOMPARE(view.width(), 280);
    QStringList names, titles;
    for (SidebarDestinationButton* button : buttons(view)) {
        names.append(button->objectName());
        titles.append(button->text());
    }
    QCOMPARE(names, (QStringList{"destination.skills", "destination.experiments",
                                 "destination.directories", "destination.githubSources",
                                 "destination.settings"}));
    QCOMPARE(titles, (QStringList{"Skills", "Experiments", "Directories", "Sources", "Settings"}));

    // Gathers the names of checked buttons, so each comparison also proves that only one is
    // checked.
    const auto checked = [this, &view] {
        QStringList on;
        for (SidebarDestinationButton* button : buttons(view)) {
            if (button->isChecked())
                on.append(button->objectName());
        }
        return on;
    };
    QCOMPARE(checked(), QStringList{"destination.skills"});
    // The click must write the model's selection as well as check the button.
    QTest::mouseClick(view.findChild<SidebarDestinationButton*>("destination.directories"),
                      Qt::LeftButton);
    QCOMPARE(toString(model->selectedSidebarDestination()),
             toString(SidebarDestination::directories));
    QCOMPARE(checked(), QStringList{"destination.directories"});
    // A change made elsewhere moves the look at once.
    model->setSelectedSidebarDestination(SidebarDestination::settings);
    QCOMPARE(checked(), QStringList{"destination.settings"});
}

void TestSidebar::searchWritesEveryEditUntrimmed() {
    SidebarView view(*model, model->catalog());
    view.show();
    QLineEdit* search = view.searchField();
    QCOMPARE(search->placeholderText(), QStringLiteral("Search skills"));
    search->setFocus();
    // Each typed character goes to the catalog, so the spaces in " ab " reach it unchanged.
    QTest::keyClicks(search, QStringLiteral(" ab "));
    QCOMPARE(model->catalog().searchText(), QStringLiteral(" ab "));
    // Caret after the "a", so the next check can tell whether setting the same text moved it.
    search->setCursorPosition(2);
    // A change from the model keeps the caret where it is when the text is the same.
    model->catalog().setSearchText(QStringLiteral(" ab "));
    QCOMPARE(search->cursorPosition(), 2);
    model->catalog().setSearchText(QStringLiteral("xyz"));
    QCOMPARE(search->text(), QStringLiteral("xyz"));
    // Deleting everything must write an empty string to the catalog, not leave the last value.
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(model->catalog().searchText(), QString());
}

void TestSidebar::headerSelectsSkills() {
    SidebarView view(*model, model->catalog());
    view.show();
    // Starts away from skills so that the header click has a change to make.
    model->setSelectedSidebarDestination(SidebarDestination::experiments);
    QTest::mouseClick(view.findChild<QAbstractButton*>(QStringLiteral("sidebarHeader")),
                      Qt::LeftButton);
    QCOMPARE(toString(model->selectedSidebarDestination()), toString(SidebarDestination::skills));
}

QTEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"
