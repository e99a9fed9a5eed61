/*
 * Qt Test cases for the widget kit. They check plain-text data labels with eliding and line
 * limits, rectangle and popover placement, date phrasing, folding rows, fixed-pitch fonts, button
 * roles and text tones, the contrast of coloured text on painted grounds, adaptive grid columns,
 * symbol icons and collection tints. Each data-driven case pairs a _data slot, which adds columns
 * and rows, with a slot that reads them through QFETCH. Many cases switch the application palette
 * with WidgetTest::usePalette and then put the light palette back, so later cases start from the
 * same palette. Readability is judged by WidgetTest helpers such as faintTexts, composited and
 * contrastRatio.
 */
#include "WidgetTestSupport.h"

#include "support/Fixtures.h"
#include "support/WaitLimit.h"
#include "ui/kit/AdaptiveGridLayout.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/FitRow.h"
#include "ui/kit/HeroCard.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/Popover.h"
#include "ui/kit/ScreenCard.h"
#include "ui/kit/SectionHeading.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

// Registers Theme::TextStyle with the meta-type system, which QTest::addColumn<Theme::TextStyle>
// and QFETCH need before a style can be a data column.
Q_DECLARE_METATYPE(Theme::TextStyle)

namespace {

// Whether two colours have the same hue, but for the rounding of their channels.
bool sameHue(const QColor& first, const QColor& second) {
    // Hues are compared around the colour circle. For 359 and 1 the plain difference is 358, but
    // min(358, 360 - 358) = 2, which is within the tolerance of 3.
    const int apart = std::abs(first.hslHue() - second.hslHue());
    return std::min(apart, 360 - apart) <= 3;
}

} // namespace

// Registered so that gridColumns_data can carry whole GridColumns values in a column.
Q_DECLARE_METATYPE(GridColumns)

class TestViewKit : public QObject {
    Q_OBJECT

private slots:
    // QTest runs initTestCase once, before the first test function, so the application setup is
    // done before any widget below is built.
    void initTestCase() { WidgetTest::setUpApplication(); }

    void dataLabelShowsMarkupAsCharacters();
    void dataLabelElidesAndKeepsTheWholeText();
    void dataLabelShowsAtMostItsLines_data();
    void dataLabelShowsAtMostItsLines();
    void dataLabelToolTipShowsMarkupAsCharacters();
    void keptInside_data();
    void keptInside();
    void popoverStaysOnScreen_data();
    void popoverStaysOnScreen();
    void dateAndTime();
    void relativeTime_data();
    void relativeTime();
    void fitRowFoldsWhenNarrow();
    void monospacedFontHasFixedAdvances_data();
    void monospacedFontHasFixedAdvances();
    void proportionalFaceGivesWayToAFixedPitchOne();
    void buttonRoleIsReadable();
    void destructiveLabelsRead_data();
    void destructiveLabelsRead();
    void readableTextsReadAsPainted_data();
    void readableTextsReadAsPainted();
    void textToneFollowsThePalette();
    void placeholderRoleIsFaintOnADarkPalette();
    void kitSecondaryTextsRead_data();
    void kitSecondaryTextsRead();
    void pillPadding();
    void boxLayoutsTakeTheirSpacingAndMargins_data();
    void boxLayoutsTakeTheirSpacingAndMargins();
    void prominentButtonKeepsItsAccentThroughADisabledSpell();
    void prominentLabelsRead_data();
    void prominentLabelsRead();
    void tintedTextsRead_data();
    void tintedTextsRead();
    void gridColumns_data();
    void gridColumns();
    void gridRowsAreAsTallAsTheirTallestCard();
    void darkPaletteIsRecognised();
    void symbolsUsedByTheViewsAreDrawn();
    void filledArrowsReadOnTheirDisc_data();
    void filledArrowsReadOnTheirDisc();
    void collectionTint_data();
    void collectionTint();
};

void TestViewKit::dataLabelShowsMarkupAsCharacters() {
    DataLabel label;
    // The markup goes in as ordinary characters, and text() must give back every one of them, tags
    // included.
    label.setText(QStringLiteral("<b>x</b>"));
    QCOMPARE(label.text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(label.textFormat(), Qt::PlainText);
    // Through a plain QLabel pointer the format stays plain as well.
    static_cast<QLabel&>(label).setText(QStringLiteral("<i>y</i>"));
    QCOMPARE(label.textFormat(), Qt::PlainText);

    label.resize(200, 40);
    // Both labels are 200 by 40 and are grabbed at that size, so any difference in the images
    // comes from the characters drawn.
    const QImage shown = label.grab().toImage();
    DataLabel reference(QStringLiteral("x"));
    reference.resize(200, 40);
    // Markup taken as markup would look the same as the bare "x"; as text it is wider.
    QVERIFY(shown != reference.grab().toImage());
}

void TestViewKit::dataLabelElidesAndKeepsTheWholeText() {
    DataLabel label;
    label.setElideMode(Qt::ElideRight);
    const QString text = QStringLiteral("A very long skill name that does not fit in the row");
    label.setText(text);
    label.show();
    // Half the text's measured width cuts it short; a little more than all of it does not.
    const int textWidth = label.fontMetrics().horizontalAdvance(text);
    // Half of the measured width cannot hold the text, so text() returns the elided form ending in
    // the ellipsis U+2026. fullText() and the tool tip still carry the whole string.
    label.resize(textWidth / 2, 20);
    QVERIFY(label.text().endsWith(QChar(0x2026)));
    QCOMPARE(label.fullText(), text);
    QCOMPARE(label.toolTip(), text);
    // The extra 20 pixels leave slack beyond the bare text advance, so nothing needs cutting and
    // text() returns the whole string again.
    label.resize(textWidth + 20, 20);
    QCOMPARE(label.text(), text);
}

void TestViewKit::dataLabelShowsAtMostItsLines_data() {
    // Each row gives a text, a label width (0 means "computed in the test"), the lines expected on
    // screen and whether the shown text is cut short.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << "One line" << 400 << QStringList{"One line"} << false;
    // The blank second line counts as one of the four lines allowed, so nothing is cut.
    QTest::newRow("four lines") << "a\n\nb\nc" << 400 << QStringList{"a", "", "b", "c"} << false;
    QTest::newRow("five lines") << "first\nsecond\nthird\nfourth\nfifth" << 400
                                << QStringList{"first", "second", "third", "fourth"} << true;
    // At the width of "seven eight" the words wrap two to a line. Four such lines use up the
    // limit, and the words after "eight" leave the fourth line ending in an ellipsis.
    QTest::newRow("wrapped") << "one two three four five six seven eight nine ten eleven twelve"
                             << 0
                             << QStringList{"one two", "three four", "five six", "seven eight…"}
                             << true;
}

void TestViewKit::dataLabelShowsAtMostItsLines() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, shown);
    QFETCH(bool, cut);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new DataLabel(&window);
    // Four lines at most. The "five lines" row drops "fifth" and marks the cut on "fourth".
    label->setMaximumLineCount(4);
    label->setText(text);
    layout->addWidget(label);
    // The stretch takes the spare height of the 400-pixel window, so the label's height comes from
    // its own size hint and not from the window.
    layout->addStretch();
    const QFontMetrics metrics(label->font());
    // A width of 0 stands for the width of "seven eight" and a little more.
    const int labelWidth =
        width ? width : metrics.horizontalAdvance(QStringLiteral("seven eight")) + 4;
    // The window is made as wide as the label plus the layout's left and right margins, so the
    // layout gives the label exactly labelWidth. QTRY_COMPARE then waits for that layout pass.
    window.resize(labelWidth + layout->contentsMargins().left() + layout->contentsMargins().right(),
                  400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(label->width(), labelWidth);
    // The shown text is split on newlines. Every line but the last is compared whole after
    // trimming, because the last line may be cut anywhere.
    QStringList lines = label->text().split(u'\n');
    if (cut)
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    QCOMPARE(lines.size(), shown.size());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        QCOMPARE(lines.at(i).trimmed(), shown.at(i));
    // The last line, with its ellipsis chopped off when cut, only has to be a prefix of the
    // expected last line. For example, "seven ei…" chops to "seven ei", and "seven eight…" starts
    // with that.
    QVERIFY(shown.last().startsWith(lines.last().chopped(cut ? 1 : 0).trimmed()));
    // A tool tip appears only when something is cut. A label that shows its whole text has an
    // empty tool tip.
    QCOMPARE(label->toolTip(), cut ? text : QString());
    QCOMPARE(label->fullText(), text);
    // As tall as the lines it shows.
    QTRY_VERIFY(label->height() >= shown.size() * metrics.height());
}

void TestViewKit::dataLabelToolTipShowsMarkupAsCharacters() {
    const QString text = QStringLiteral("<b>Bold</b> & <i>more</i> than the label has room for");
    DataLabel label;
    label.setElideMode(Qt::ElideRight);
    label.setText(text);
    // A third of the text's width forces eliding, so the label gets a tool tip holding the full
    // text.
    label.resize(label.fontMetrics().horizontalAdvance(text) / 3, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.toolTip(), text);
    // A ToolTip help event at local point (4, 4), with the matching global position, is delivered
    // synchronously through sendEvent, as a hover would deliver it.
    QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), label.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&label, &hover);
    QVERIFY(QToolTip::isVisible());
    // The tool tip reads its text as markup; read so, it gives back every character.
    QTextDocument shown;
    // If the tool tip held the raw tags, setHtml would swallow "<b>" and "<i>" and the plain text
    // would come out shorter than the original.
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), text);
    // Hidden again so the tip does not linger into the next case.
    QToolTip::hideText();
}

void TestViewKit::keptInside_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QPoint>("kept");
    // The room spans x 0 to 1365 and y 24 to 723. In "past the bottom" the rectangle moves up to
    // 724 - 300 = 424. In "past the right" it moves left to 1366 - 380 = 986. In "taller than the
    // room" its top is pinned at 24, the room's top.
    const QRect room(0, 24, 1366, 700);
    QTest::newRow("inside") << QRect(100, 100, 380, 300) << QPoint(100, 100);
    QTest::newRow("past the bottom") << QRect(100, 600, 380, 300) << QPoint(100, 424);
    QTest::newRow("past the right") << QRect(1200, 100, 380, 300) << QPoint(986, 100);
    QTest::newRow("above the top") << QRect(-20, 0, 380, 300) << QPoint(0, 24);
    QTest::newRow("taller than the room") << QRect(100, 300, 380, 900) << QPoint(100, 24);
}

void TestViewKit::keptInside() {
    QFETCH(QRect, wanted);
    QFETCH(QPoint, kept);
    const QRect room(0, 24, 1366, 700);
    // The :: prefix calls the free function keptInside, not this slot of the same name.
    const QRect placed = ::keptInside(wanted, room);
    QCOMPARE(placed.topLeft(), kept);
    // Only the position may change. The size comes back exactly as asked, even when it is taller
    // than the room.
    QCOMPARE(placed.size(), wanted.size());
}

// A popover opens under its anchor, and above it where the screen has no room below.
void TestViewKit::popoverStaysOnScreen_data() {
    // Negative coordinates are measured from the bottom right of the screen's available area. They
    // are turned into screen positions in popoverStaysOnScreen.
    QTest::addColumn<QPoint>("anchorAt");
    QTest::addColumn<bool>("below");
    QTest::newRow("room below") << QPoint(300, 100) << true;
    // With a y of -60, the 24-pixel anchor sits so low that a 260-pixel popover plus its 6-pixel
    // gap cannot fit below it.
    QTest::newRow("near the bottom") << QPoint(300, -60) << false;
    QTest::newRow("near the bottom right corner") << QPoint(-40, -60) << false;
}

void TestViewKit::popoverStaysOnScreen() {
    QFETCH(QPoint, anchorAt);
    QFETCH(bool, below);
    // availableGeometry leaves out the areas the platform reserves, such as panels, so "on screen"
    // means inside the space windows may use.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Negative coordinates count from the screen's bottom right corner.
    const QPoint at(anchorAt.x() < 0 ? room.right() + anchorAt.x() : anchorAt.x(),
                    anchorAt.y() < 0 ? room.bottom() + anchorAt.y() : anchorAt.y());
    // A frameless top-level anchor keeps its frame from moving the spot the popover is placed
    // against.
    QWidget anchor(nullptr, Qt::FramelessWindowHint);
    anchor.setGeometry(QRect(at, QSize(120, 24)));
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    QFrame popover(&anchor, Qt::Popup | Qt::FramelessWindowHint);
    popover.resize(380, 260);
    // The 6 passed here is the gap checked against the anchor's edge below.
    placePopover(popover, anchor, 6);
    const QRect placed(popover.pos(), popover.size());
    // On failure, the message prints the placed rectangle as x,y and width by height.
    QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height())));
    const QRect anchorArea(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    if (below)
        QCOMPARE(placed.top(), anchorArea.bottom() + 1 + 6);
    else
        QCOMPARE(placed.bottom(), anchorArea.top() - 1 - 6);
}

void TestViewKit::dateAndTime() {
    // The locale is fixed to US English so the output does not depend on the test machine's
    // locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime when = Fixtures::utc("2026-12-13T21:07:00Z");
    // The short time is taken from the same locale rather than written out. Only its leading
    // "9:07" is pinned, and whatever the locale adds after it is expected in both phrasings.
    const QString shortTime = english.toString(QTime(21, 7), QLocale::ShortFormat);
    QVERIFY(shortTime.startsWith(QStringLiteral("9:07")));
    QCOMPARE(DateText::dateAndTime(when, english), QStringLiteral("Dec 13, 2026 at ") + shortTime);
    QCOMPARE(DateText::time(when, english), shortTime);
}

void TestViewKit::relativeTime_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("phrase");
    // A zero difference still takes the plural: "0 seconds ago".
    QTest::newRow("now") << qint64(0) << "0 seconds ago";
    QTest::newRow("one second") << qint64(1) << "1 second ago";
    // 320 seconds is worded in whole minutes, and the 20 leftover seconds drop out.
    QTest::newRow("minutes") << qint64(5 * 60 + 20) << "5 minutes ago";
    QTest::newRow("one hour") << qint64(3600) << "1 hour ago";
    QTest::newRow("days") << qint64(3 * 86400) << "3 days ago";
    // Fifteen days come out as two whole weeks.
    QTest::newRow("weeks") << qint64(15 * 86400) << "2 weeks ago";
    // A negative count lies in the future and is worded "in 2 hours" rather than "ago".
    QTest::newRow("ahead") << qint64(-2 * 3600) << "in 2 hours";
    QTest::newRow("years") << qint64(800 * 86400) << "2 years ago";
}

void TestViewKit::relativeTime() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, phrase);
    const QDateTime now = Fixtures::utc("2026-12-13T21:07:00Z");
    // Subtracting a negative count moves the moment forward. For -7200, the compared time is two
    // hours after now.
    QCOMPARE(DateText::relative(now.addSecs(-secondsAgo), now), phrase);
}

// Measured against the buttons' own widths in the fonts at hand: one pixel short of them
// side by side folds the row, their width keeps it in one line.
void TestViewKit::fitRowFoldsWhenNarrow() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The 12 here is the gap between the buttons. The width check below adds exactly this 12 to
    // the two size hints.
    auto* row = new FitRow(12);
    auto* first = new QPushButton(QStringLiteral("Open Sources"));
    auto* second = new QPushButton(QStringLiteral("Open Experiments"));
    row->addWidget(first);
    row->addWidget(second);
    layout->addWidget(row, 0, Qt::AlignHCenter);
    layout->addStretch();
    const int needed = WidgetTest::sideBySideWidth(*row);
    // For example, hints of 110 and 140 give 110 + 140 + 12 = 262 as the width the row needs to
    // stand in one line.
    QCOMPARE(needed, first->sizeHint().width() + second->sizeHint().width() + 12);
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    // The 20 pixels of slack above the needed width plus the margins make sure the row starts
    // unfolded.
    window.resize(needed + margins + 20, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!row->isFolded());
    QVERIFY(WidgetTest::standsInOneLine(*row));
    QCOMPARE(first->y(), second->y());
    // Kept so the folded height can be shown to exceed the one-line height.
    const int rowHeight = row->height();

    // resizeUntilWidth reports whether the row reached the asked width, so a resize that never
    // settles fails here rather than in the fold check.
    QVERIFY(WidgetTest::resizeUntilWidth(window, *row, needed - 1));
    QTRY_VERIFY(row->isFolded());
    // The same buttons, one above the other, and the row as tall as both.
    QTRY_VERIFY(WidgetTest::standsInOneColumn(*row));
    QVERIFY(second->y() > first->y());
    QVERIFY(row->height() > rowHeight);
    QCOMPARE(first->x(), second->x());

    // Exactly the needed width counts as fitting, so the row unfolds again.
    QVERIFY(WidgetTest::resizeUntilWidth(window, *row, needed));
    QTRY_VERIFY(!row->isFolded());
    QTRY_VERIFY(WidgetTest::standsInOneLine(*row));
    QCOMPARE(first->y(), second->y());
}

void TestViewKit::monospacedFontHasFixedAdvances_data() {
    // The three text styles whose monospaced counterparts are measured below.
    QTest::addColumn<Theme::TextStyle>("style");
    QTest::newRow("body") << Theme::TextStyle::body;
    QTest::newRow("caption") << Theme::TextStyle::caption;
    QTest::newRow("caption2") << Theme::TextStyle::caption2;
}

// Whatever face the system's fixed font resolves to, code and paths show in one whose narrow and
// wide letters take the same room, at the style's size.
void TestViewKit::monospacedFontHasFixedAdvances() {
    QFETCH(Theme::TextStyle, style);
    // Run once more with the system's fixed font made proportional (tests/ui/CMakeLists.txt).
    if (qEnvironmentVariableIsSet("VESK_PROPORTIONAL_MONOSPACE"))
        QVERIFY(!Theme::hasFixedAdvances(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    const QFont font = Theme::monospacedFont(style);
    const QFontMetrics metrics(font);
    // A narrow and a wide letter, four of each, must cover the same width. So must two dots and
    // two m's.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
             metrics.horizontalAdvance(QStringLiteral("WWWW")));
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("..")),
             metrics.horizontalAdvance(QStringLiteral("mm")));
    QVERIFY(Theme::hasFixedAdvances(font));
    // The monospaced font keeps the point size of the style's ordinary font.
    QCOMPARE(font.pointSizeF(), Theme::font(style).pointSizeF());
}

void TestViewKit::proportionalFaceGivesWayToAFixedPitchOne() {
    QFont proportional(QStringLiteral("DejaVu Sans"));
    proportional.setPointSizeF(11.5);
    proportional.setWeight(QFont::DemiBold);
    const QFontMetrics proportionalMetrics(proportional);
    // The premise is checked first: in DejaVu Sans an "i" is narrower than a "W", so the face
    // really is proportional.
    QVERIFY(proportionalMetrics.horizontalAdvance(u'i') <
            proportionalMetrics.horizontalAdvance(u'W'));
    QVERIFY(!Theme::hasFixedAdvances(proportional));

    // The test machine has DejaVu Sans Mono at least (scripts/install-deps).
    const QFont fixed = Theme::fixedPitchFace(proportional);
    const QFontMetrics metrics(fixed);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
             metrics.horizontalAdvance(QStringLiteral("WWWW")));
    // The fixed-pitch face carries over the 11.5-point size and the demibold weight of the face it
    // replaces.
    QCOMPARE(fixed.pointSizeF(), 11.5);
    QCOMPARE(fixed.weight(), QFont::DemiBold);
    // A fixed-pitch face stays as it is.
    QCOMPARE(Theme::fixedPitchFace(fixed), fixed);
}

void TestViewKit::buttonRoleIsReadable() {
    QWidget window;
    auto& button = *new QPushButton(QStringLiteral("Delete"), &window);
    window.show();
    // Roles are compared through toString, so a failure reports role names. A plain button starts
    // in the standard role.
    QCOMPARE(toString(buttonRole(&button)), toString(ButtonRole::standard));
    setButtonRole(&button, ButtonRole::destructive);
    // The role is stored as the dynamic property "role" with its name as a string.
    QCOMPARE(button.property("role").toString(), QStringLiteral("destructive"));
    QCOMPARE(toString(buttonRole(&button)), toString(ButtonRole::destructive));
    setButtonRole(&button, ButtonRole::link);
    QCOMPARE(toString(buttonRole(&button)), toString(ButtonRole::link));
    // The link role makes the button flat.
    QVERIFY(button.isFlat());
    // The link colour follows a palette change.
    WidgetTest::usePalette(WidgetTest::darkPalette());
    // After the palette switch, the link role's text colour is the theme's link colour for the
    // dark palette.
    QCOMPARE(button.palette().color(QPalette::ButtonText),
             Theme::color(Theme::ColorRole::link, WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
    // Back to the standard role, the button takes the palette's colours again.
    setButtonRole(&button, ButtonRole::standard);
    // The standard role gives the button the palette's own button text again and removes the flat
    // look.
    QCOMPARE(button.palette().color(QPalette::ButtonText),
             WidgetTest::lightPalette().color(QPalette::ButtonText));
    QVERIFY(!button.isFlat());
}

void TestViewKit::destructiveLabelsRead_data() {
    // The shared palette rows come first, then one dark palette whose button colour is replaced,
    // so button faces differ from the window.
    WidgetTest::addPaletteRows();
    QPalette bluish = WidgetTest::darkPalette();
    bluish.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    QTest::newRow("dark with bluish buttons") << bluish;
}

// A destructive label reads on the face its button's style paints in every palette, at rest and
// under the pointer, in the same red.
void TestViewKit::destructiveLabelsRead() {
    QFETCH(QPalette, palette);
    WidgetTest::usePalette(palette);
    // The guard puts the light palette back even when a failing QCOMPARE returns from the function
    // early.
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* remove = new QPushButton(QStringLiteral("Delete Skill"), &window);
    setButtonRole(remove, ButtonRole::destructive);
    layout->addWidget(remove);
    layout->addWidget(new QPushButton(QStringLiteral("Show in Folder"), &window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The data tag's spaces become hyphens in the shot name, so "dark with bluish buttons" saves
    // as kit-destructive-dark-with-bluish-buttons.
    WidgetTest::saveShot(&window,
                         QStringLiteral("kit-destructive-") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));

    // faintTexts returns the texts that do not read, so an empty list passes and a failure names
    // them.
    QCOMPARE(WidgetTest::faintTexts(&window), QStringList());
    // The hovered face can differ from the resting one, so readability is checked again once the
    // pointer is over the button.
    QTest::mouseMove(remove);
    QTRY_VERIFY_WITH_TIMEOUT(remove->underMouse(), Fixtures::kWaitLimitMs);
    QCOMPARE(WidgetTest::faintTexts(&window), QStringList());
    const QColor red = Theme::namedText(Theme::NamedColor::red, palette);
    const QColor shown = remove->palette().color(QPalette::ButtonText);
    // The shown text must keep the named red's hue within three degrees. The message prints the
    // colour actually used.
    QVERIFY2(sameHue(shown, red), qPrintable(shown.name()));
}

void TestViewKit::readableTextsReadAsPainted_data() {
    QTest::addColumn<QColor>("color");
    // Four named colours in both palettes give eight rows.
    for (const Theme::NamedColor named : {Theme::NamedColor::red, Theme::NamedColor::blue,
                                          Theme::NamedColor::orange, Theme::NamedColor::gray}) {
        for (const QPalette& palette : {WidgetTest::lightPalette(), WidgetTest::darkPalette()}) {
            const QColor color = Theme::named(named, palette);
            QTest::addRow("%s", qPrintable(color.name())) << color;
        }
    }
    // Two alphas times three text colours add six translucent rows. The single grey then makes
    // fifteen rows in all.
    for (const qreal alpha : {0.6, 0.62}) {
        for (const QColor& text :
             {QColor(235, 235, 240), QColor(0xfc, 0xfc, 0xfc), QColor(Qt::black)})
            QTest::addRow("%s at %.2f", qPrintable(text.name()), alpha)
                << Theme::withAlpha(text, alpha);
    }
    QTest::newRow("mid-tone") << QColor(0x76, 0x76, 0x76);
}

// A text made readable on a ground reads there as painted: blended over the ground and rounded
// to 8-bit channels, on every grey and on tinted grounds; an opaque one keeps its hue (which
// whole 8-bit steps no longer tell near white or black), or where no shade of it reads, it is
// white or black.
void TestViewKit::readableTextsReadAsPainted() {
    QFETCH(QColor, color);
    QList<QColor> grounds;
    // Greys from 0 to 255 in steps of 3 give 86 grounds, including both black and white.
    for (int grey = 0; grey < 256; grey += 3)
        grounds.append(QColor(grey, grey, grey));
    // Twelve hues, 30 degrees apart, times twenty lightnesses from 20 to 229 add 240 tinted
    // grounds at saturation 160, for 326 grounds in all.
    for (int hue = 0; hue < 360; hue += 30) {
        for (int lightness = 20; lightness < 240; lightness += 11)
            grounds.append(QColor::fromHsl(hue, 160, lightness));
    }
    QStringList faint;
    for (const QColor& ground : std::as_const(grounds)) {
        const QColor text = Theme::readableOn(color, ground);
        const QColor painted = WidgetTest::composited(text, ground);
        // Contrast is measured on the painted colour, after blending, so translucent texts are
        // judged as they actually look.
        const double contrast = WidgetTest::contrastRatio(painted, ground);
        const bool sameTone = color.alpha() < 255 || color.hslSaturation() == 0 || text == color ||
                              sameHue(text, color) || text.lightnessF() < 0.1 ||
                              text.lightnessF() > 0.9;
        // Failures are collected instead of stopping at the first, so one run lists every failing
        // ground with its colours and contrast to three decimals.
        if (contrast < 4.5 || !sameTone)
            faint.append(QStringLiteral("%1 on %2: %3 at %4:1")
                             .arg(color.name(QColor::HexArgb), ground.name(), painted.name())
                             .arg(contrast, 0, 'f', 3));
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
}

void TestViewKit::textToneFollowsThePalette() {
    QWidget window;
    // The label is parented to the window before the tone is set, so the tone is checked on a
    // widget that is already in a shown window.
    auto* label = new QLabel(QStringLiteral("Unsaved changes"), &window);
    window.show();
    setTextTone(label, TextTone::orange);
    // The tone is stored as the dynamic property "tone" by name, and textTone reads the same name
    // back.
    QCOMPARE(label->property("tone").toString(), QStringLiteral("orange"));
    QCOMPARE(toString(textTone(label)), QStringLiteral("orange"));
    QCOMPARE(label->palette().color(QPalette::WindowText),
             Theme::namedText(Theme::NamedColor::orange, WidgetTest::lightPalette()));
    // A palette change while the window is disabled still gives the active colours.
    window.setEnabled(false);
    WidgetTest::usePalette(WidgetTest::darkPalette());
    // The window is enabled again only after the switch, so the check below reads the colour that
    // the palette change set while it was disabled.
    window.setEnabled(true);
    QCOMPARE(label->palette().color(QPalette::WindowText),
             Theme::namedText(Theme::NamedColor::orange, WidgetTest::darkPalette()));
    setTextTone(label, TextTone::secondary);
    // Changing the tone after the palette switch takes the dark palette's secondary colour at
    // once.
    QCOMPARE(label->palette().color(QPalette::WindowText),
             Theme::color(Theme::ColorRole::secondary, WidgetTest::darkPalette()));
    WidgetTest::usePalette(WidgetTest::lightPalette());
    // Going back to the light palette recomputes the secondary colour as well.
    QCOMPARE(label->palette().color(QPalette::WindowText),
             Theme::color(Theme::ColorRole::secondary, WidgetTest::lightPalette()));
    // A caption drawn in the placeholder role takes the tone as well.
    auto* caption = new QLabel(QStringLiteral("The folder could not be read."), &window);
    caption->setForegroundRole(QPalette::PlaceholderText);
    setTextTone(caption, TextTone::red);
    // The colour is read from whatever role the caption draws in, here PlaceholderText and not
    // WindowText.
    QCOMPARE(caption->palette().color(caption->foregroundRole()),
             Theme::namedText(Theme::NamedColor::red, WidgetTest::lightPalette()));
}

// What a platform theme that leaves the placeholder role alone does to text drawn in it; the
// check below finds it, and the kit's secondary tone reads.
void TestViewKit::placeholderRoleIsFaintOnADarkPalette() {
    WidgetTest::usePalette(WidgetTest::darkPalette());
    QWidget window;
    window.resize(400, 80);
    auto* layout = new QVBoxLayout(&window);
    auto* caption = new QLabel(QStringLiteral("Shared with the platform team."), &window);
    caption->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(caption);
    auto* secondary = new QLabel(QStringLiteral("Scanned 3 minutes ago"), &window);
    setTextTone(secondary, TextTone::secondary);
    layout->addWidget(secondary);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // faintTexts is read while the dark palette is still applied.
    const QStringList faint = WidgetTest::faintTexts(&window);
    // The light palette is restored before the compares, because a failing compare returns early
    // and would otherwise leave the dark palette for later cases.
    WidgetTest::usePalette(WidgetTest::lightPalette());
    // Exactly one faint text is expected: the placeholder caption. The label in the secondary tone
    // must not be among them.
    QCOMPARE(faint.size(), 1);
    // Entries begin with the label's text, so a prefix match identifies which label failed.
    QVERIFY2(faint.constFirst().startsWith(caption->text()), qPrintable(faint.join(u'\n')));
}

void TestViewKit::kitSecondaryTextsRead_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Hero cards, empty states and section headings on a card and on the window.
void TestViewKit::kitSecondaryTextsRead() {
    QFETCH(bool, dark);
    WidgetTest::usePalette(dark ? WidgetTest::darkPalette() : WidgetTest::lightPalette());
    // Restores the light palette on every way out of the case, including early returns from failed
    // checks.
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    QWidget window;
    window.resize(700, 640);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new HeroCard(
        QStringLiteral("Directories"), QStringLiteral("Choose where Vesk looks for skills."),
        QStringLiteral("Managed folders are scanned on every refresh."), true, &window));
    auto* empty = new EmptyStateWidget(&window);
    empty->setContent(QStringLiteral("folder"), QStringLiteral("No Directories Yet"),
                      QStringLiteral("Add a folder to start."));
    layout->addWidget(empty);
    layout->addWidget(new SectionHeading(QStringLiteral("Managed Directories"),
                                         QStringLiteral("Folders Vesk keeps skills in."), &window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetTest::saveShot(&window, dark ? QStringLiteral("kit-secondary-texts-dark")
                                       : QStringLiteral("kit-secondary-texts-light"));
    // The three secondary texts from the hero card, the empty state and the section heading must
    // all be found shown. An empty list means none is missing.
    QCOMPARE(WidgetTest::unshownTexts(&window,
                                      {"Choose where Vesk looks for skills.",
                                       "Add a folder to start.", "Folders Vesk keeps skills in."}),
             QStringList());
    QCOMPARE(WidgetTest::faintTexts(&window), QStringList());
}

void TestViewKit::pillPadding() {
    PillLabel pill;
    pill.setPill(QStringLiteral("72/100"), Theme::NamedColor::teal, 0.16);
    const QSize usual = pill.sizeHint();
    pill.setPadding(QSize(12, 8));
    // Setting a 12 by 8 padding grows the size hint by exactly 8 in width and 8 in height over the
    // default, so the padding feeds straight into the hint.
    QCOMPARE(pill.sizeHint(), usual + QSize(8, 8));
}

void TestViewKit::boxLayoutsTakeTheirSpacingAndMargins_data() {
    // Rows try both directions, and both a layout installed on a widget and one nested inside
    // another layout.
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("owned");
    QTest::newRow("row of a widget") << true << true;
    QTest::newRow("column of a widget") << false << true;
    QTest::newRow("row inside another layout") << true << false;
    QTest::newRow("column inside another layout") << false << false;
}

void TestViewKit::boxLayoutsTakeTheirSpacingAndMargins() {
    QFETCH(bool, row);
    QFETCH(bool, owned);
    // A different step on every side, so a side taken for another shows.
    const QMargins margins(Spacing::xl, Spacing::xs, Spacing::s, Spacing::l);
    QWidget window;
    // Without an owner, the box starts with no parent widget and is added to an outer layout
    // below.
    QWidget* owner = owned ? &window : nullptr;
    // The cast gives both branches of the conditional the common QBoxLayout type.
    QBoxLayout* box = row ? static_cast<QBoxLayout*>(Layout::row(Spacing::m, owner, margins))
                          : Layout::column(Spacing::m, owner, margins);
    if (owned) {
        // Given an owner, the helper installs the box as that widget's layout.
        QCOMPARE(window.layout(), box);
    } else {
        auto* outer = new QVBoxLayout(&window);
        // The outer layout gets zero margins, so only the box's own margins move the widgets.
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addLayout(box);
    }
    QWidget* first = new QWidget(&window);
    QWidget* second = new QWidget(&window);
    for (QWidget* item : {first, second}) {
        // Fixed 30 by 20 items aligned top-left keep the positions depending only on the margins
        // and the spacing.
        item->setFixedSize(30, 20);
        box->addWidget(item, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    // The stretch takes the spare room of the 200 by 200 window, so the items keep their places.
    box->addStretch(1);
    window.resize(200, 200);
    window.show();

    // The first item sits at the left and top margins, which are the xl and xs steps.
    QCOMPARE(first->pos(), QPoint(margins.left(), margins.top()));
    // QRect::right() is x + width - 1, so the next item starts one past the edge plus the spacing.
    // With a left margin of 20 and spacing of 12, the first item covers x 20 to 49 and the second
    // starts at 62.
    const QPoint expected = row ? QPoint(first->geometry().right() + 1 + Spacing::m, first->y())
                                : QPoint(first->x(), first->geometry().bottom() + 1 + Spacing::m);
    QCOMPARE(second->pos(), expected);
    // The trailing and bottom margins count in the size the layout asks for.
    const QSize content = row ? QSize(30 + Spacing::m + 30, 20) : QSize(30, 20 + Spacing::m + 20);
    QCOMPARE(box->minimumSize(), content.grownBy(margins));
}

void TestViewKit::prominentButtonKeepsItsAccentThroughADisabledSpell() {
    QWidget window;
    auto& button = *new QPushButton(QStringLiteral("Save Skill"), &window);
    setButtonRole(&button, ButtonRole::prominent);
    window.show();
    // The accent face is recorded while the button is enabled, to compare against after the
    // disabled spell.
    const QColor accentButton = button.palette().color(QPalette::Active, QPalette::Button);
    // A palette change while the button is disabled must not take the disabled colours.
    button.setEnabled(false);
    // The palette switches twice while disabled, ending on the light palette the button started
    // with.
    WidgetTest::usePalette(WidgetTest::darkPalette());
    WidgetTest::usePalette(WidgetTest::lightPalette());
    button.setEnabled(true);
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::Button), accentButton);
    // The active text is the light palette's highlighted text, the colour meant for text on the
    // accent.
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText),
             WidgetTest::lightPalette().color(QPalette::Active, QPalette::HighlightedText));
    // Disabled, it looks disabled.
    QCOMPARE(button.palette().color(QPalette::Disabled, QPalette::ButtonText),
             WidgetTest::lightPalette().color(QPalette::Disabled, QPalette::ButtonText));
}

void TestViewKit::prominentLabelsRead_data() {
    // This case uses only the shared palette rows, whose QPalette column is fetched as palette.
    WidgetTest::addPaletteRows();
}

// A prominent button's highlighted text reads on the face the style paints from the accent, at
// rest and under the pointer, and the face keeps the accent's hue.
void TestViewKit::prominentLabelsRead() {
    QFETCH(QPalette, palette);
    WidgetTest::usePalette(palette);
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* create = new QPushButton(QStringLiteral("Create Skill"), &window);
    setButtonRole(create, ButtonRole::prominent);
    layout->addWidget(create);
    // The second button sits inside a card, so the accent face is also judged against the card's
    // ground.
    auto* card = new ScreenCard(false, Spacing::l, &window);
    auto* sync = new QPushButton(QStringLiteral("Sync All Skills"), card);
    setButtonRole(sync, ButtonRole::prominent);
    setButtonSymbol(sync, QStringLiteral("arrow.triangle.2.circlepath"));
    card->contentLayout()->addWidget(sync);
    layout->addWidget(card);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    WidgetTest::saveShot(&window, QStringLiteral("kit-prominent-") + tag);
    QCOMPARE(WidgetTest::faintTexts(&window), QStringList());
    // Each button is hovered in turn. After each hover a shot is saved, readability is checked
    // again, and the face must keep the Highlight colour's hue within three degrees.
    for (QPushButton* button : {create, sync}) {
        QTest::mouseMove(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->underMouse(), Fixtures::kWaitLimitMs);
        WidgetTest::saveShot(&window, QStringLiteral("kit-prominent-hovered-") + tag);
        QCOMPARE(WidgetTest::faintTexts(&window), QStringList());
        QVERIFY(
            sameHue(button->palette().color(QPalette::Button), palette.color(QPalette::Highlight)));
    }
}

void TestViewKit::tintedTextsRead_data() {
    WidgetTest::addPaletteRows();
}

// Texts and pills in every named tone read on the window, on a card and on a tinted notice
// inside the card, also once the notice changes its tint and when built apart and laid on the
// notice afterwards, as views build their parts; each in the hue of its tone.
void TestViewKit::tintedTextsRead() {
    QFETCH(QPalette, palette);
    WidgetTest::usePalette(palette);
    const auto restore = qScopeGuard([] { WidgetTest::usePalette(WidgetTest::lightPalette()); });
    // The order of this list matters: labels are matched to their tone by position further down.
    const QList<std::pair<TextTone, Theme::NamedColor>> tones{
        {TextTone::green, Theme::NamedColor::green},
        {TextTone::orange, Theme::NamedColor::orange},
        {TextTone::red, Theme::NamedColor::red},
        {TextTone::teal, Theme::NamedColor::teal},
        {TextTone::blue, Theme::NamedColor::blue}};
    QList<QLabel*> labels;
    // Each call builds a box with one label and one pill per tone, and appends the labels to
    // labels in tone order. The nth label therefore has tone n modulo 5.
    const auto toneColumn = [&](QWidget* parent) {
        auto* box = new QWidget(parent);
        auto* column = Layout::column(Spacing::s, box);
        for (const auto& [tone, color] : tones) {
            auto* label = new QLabel(QStringLiteral("This update has not been reviewed yet."), box);
            setTextTone(label, tone);
            labels.append(label);
            column->addWidget(label);
            auto* pill = new PillLabel(box);
            // Pills take the named colour at the badge tint opacity.
            pill->setPill(QStringLiteral("Failed"), color, TintOpacity::badge);
            column->addWidget(pill, 0, Qt::AlignLeft);
        }
        return box;
    };
    QWidget window;
    auto* layout = Layout::row(Spacing::m, &window, Spacing::around(Spacing::m));
    layout->addWidget(toneColumn(&window));
    auto* card = new ScreenCard(false, Spacing::m, &window);
    card->contentLayout()->addWidget(toneColumn(card));
    auto* notice = new CardFrame(card);
    // The notice is filled with orange at panel opacity, so the tones are also tested on a tinted
    // ground inside the card.
    notice->setFill(Theme::NamedColor::orange, TintOpacity::panel);
    auto* noticeLayout = Layout::row(Spacing::m, notice, Spacing::around(Spacing::m));
    noticeLayout->addWidget(toneColumn(notice));
    card->contentLayout()->addWidget(notice);
    layout->addWidget(card);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    WidgetTest::saveShot(&window, QStringLiteral("kit-tinted-texts-") + tag);
    QCOMPARE(WidgetTest::faintTexts(&window), QStringList());
    // The notice's tint changes while the window is shown. The faint check after it covers texts
    // already laid on the notice when their ground changed.
    notice->setFill(Theme::NamedColor::red, TintOpacity::badge);
    // Built with no parent, then added to the notice's layout, which reparents the box. The tones
    // must still read once the box lands on the tinted notice.
    noticeLayout->addWidget(toneColumn(nullptr));
    WidgetTest::saveShot(&window, QStringLiteral("kit-tinted-texts-red-notice-") + tag);
    QCOMPARE(WidgetTest::faintTexts(&window), QStringList());
    for (QLabel* label : std::as_const(labels)) {
        // With four columns there are twenty labels. For example, label 7 takes tones[7 % 5],
        // which is red.
        const Theme::NamedColor color = tones.at(labels.indexOf(label) % tones.size()).second;
        QVERIFY2(
            sameHue(label->palette().color(QPalette::WindowText), Theme::named(color, palette)),
            qPrintable(label->palette().color(QPalette::WindowText).name()));
    }
}

void TestViewKit::gridColumns_data() {
    QTest::addColumn<GridColumns>("columns");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columnWidth");
    // Traced with 2, 288, 520 and 18: at 700 the two columns share 700 - 18 = 682, which is 341
    // each. At 1072 they would get 527 but stop at 520. At 400 they would get 191 but stay at 288.
    const GridColumns directories{2, 288, 520, 18};
    const GridColumns chips{std::nullopt, 150, std::nullopt, 12};
    QTest::newRow("two columns at their widest") << directories << 1072 << 2 << 520;
    QTest::newRow("two columns sharing") << directories << 700 << 2 << 341;
    QTest::newRow("two columns never narrower") << directories << 400 << 2 << 288;
    // With columns of at least 150 and gaps of 12, four columns need 636 of 700 and five would
    // need 798. The 700 less three gaps of 12, split four ways, gives 166 each.
    QTest::newRow("as many as fit") << chips << 700 << 4 << 166;
    // Two columns need exactly 150 + 12 + 150 = 312. At 311 only one fits, and it takes the whole
    // 311.
    QTest::newRow("exactly two fit") << chips << 312 << 2 << 150;
    QTest::newRow("one, wider than the minimum") << chips << 311 << 1 << 311;
    QTest::newRow("one, never narrower") << chips << 100 << 1 << 150;
}

void TestViewKit::gridColumns() {
    QFETCH(GridColumns, columns);
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, columnWidth);
    AdaptiveGridLayout grid(columns);
    // Both results come from the width alone, so no widget has to be laid out.
    QCOMPARE(grid.columnCount(width), count);
    QCOMPARE(grid.columnWidth(width), columnWidth);
}

void TestViewKit::gridRowsAreAsTallAsTheirTallestCard() {
    QWidget host;
    // Two columns of 100 with a gap of 10 fill exactly 210, so the three cards fall into two rows.
    auto* grid = new AdaptiveGridLayout({2, 100, std::nullopt, 10}, &host);
    QList<QWidget*> cards;
    for (int height : {30, 50, 20}) {
        auto* card = new QWidget;
        // Fixed heights make each row's height known. The first row is 50 tall, from its taller
        // card.
        card->setFixedHeight(height);
        cards.append(card);
    }
    grid->setWidgets(cards);
    // 50 for the first row, plus the 10 gap, plus 20 for the card on the second row.
    QCOMPARE(grid->heightForWidth(210), 50 + 10 + 20);
    host.resize(210, 80);
    host.show();
    QCOMPARE(cards[0]->geometry(), QRect(0, 0, 100, 30));
    QCOMPARE(cards[1]->geometry(), QRect(110, 0, 100, 50));
    // The third card starts below the first row's 50 pixels and the 10 gap.
    QCOMPARE(cards[2]->geometry(), QRect(0, 60, 100, 20));
    // A hidden card gives its place to the next one.
    cards[1]->hide();
    // With the 50-pixel card hidden, the remaining 30 and 20 share one row, so the height is 30.
    QCOMPARE(grid->heightForWidth(210), 30);
    // QTRY waits for the deferred relayout that moves the third card into the hidden card's slot.
    QTRY_COMPARE(cards[2]->geometry(), QRect(110, 0, 100, 20));
}

void TestViewKit::darkPaletteIsRecognised() {
    QVERIFY(!Theme::isDark(WidgetTest::lightPalette()));
    QVERIFY(Theme::isDark(WidgetTest::darkPalette()));
    // Coloured text on a light window is darkened until it reads.
    const QColor green = Theme::namedText(Theme::NamedColor::green, WidgetTest::lightPalette());
    // The green text on the light palette must have a lightness of at most 0.37.
    QVERIFY(green.lightnessF() <= 0.37f);
    // On the dark palette the green needs no darkening, so namedText gives the plain named colour.
    QCOMPARE(Theme::namedText(Theme::NamedColor::green, WidgetTest::darkPalette()),
             Theme::named(Theme::NamedColor::green, WidgetTest::darkPalette()));
}

void TestViewKit::symbolsUsedByTheViewsAreDrawn() {
    for (const char* name : {"square.stack.3d.up",
                             "testtube.2",
                             "folder",
                             "link",
                             "gearshape",
                             "magnifyingglass",
                             "terminal",
                             "text.badge.star",
                             "cursorarrow.motionlines",
                             "doc.text",
                             "link.badge.plus",
                             "person.2.crop.square.stack",
                             "folder.badge.plus",
                             "arrow.triangle.2.circlepath",
                             "square.stack.3d.up.fill",
                             "arrow.triangle.2.circlepath.circle.fill",
                             "sparkles",
                             "sidebar.right",
                             "checkmark.circle.fill",
                             "xmark.octagon.fill",
                             "info.circle",
                             "info.circle.fill",
                             "exclamationmark.triangle.fill",
                             "person.2",
                             "checkmark.shield",
                             "slider.horizontal.3",
                             "arrow.clockwise",
                             "sparkles.rectangle.stack",
                             "wand.and.stars",
                             "tray.and.arrow.down.fill"}) {
        // Each name must be known and must draw at least one pixel that is not fully transparent,
        // in black at 24 pixels.
        QVERIFY2(SymbolIcon::isKnown(QString::fromLatin1(name)), name);
        const QImage drawn =
            SymbolIcon::icon(QString::fromLatin1(name), Qt::black, 24).pixmap(24, 24).toImage();
        // The loops stop at the first inked pixel rather than scanning the whole image.
        bool inked = false;
        for (int y = 0; y < drawn.height() && !inked; ++y)
            for (int x = 0; x < drawn.width() && !inked; ++x)
                inked = qAlpha(drawn.pixel(x, y)) > 0;
        QVERIFY2(inked, name);
    }
}

void TestViewKit::filledArrowsReadOnTheirDisc_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << WidgetTest::lightPalette();
    QTest::newRow("dark") << WidgetTest::darkPalette();
}

// The welcome screen's disc: near-white in the dark, near-black in the light. The arrows must
// stand out from it either way, as a graphic needs 3:1.
void TestViewKit::filledArrowsReadOnTheirDisc() {
    QFETCH(QPalette, palette);
    const bool dark = Theme::isDark(palette);
    const QColor window = palette.color(QPalette::Window);
    // The image is filled with the window colour first, so the translucent disc is measured as
    // blended over the window.
    QImage drawn(96, 96, QImage::Format_ARGB32);
    drawn.fill(window);
    QPainter painter(&drawn);
    SymbolIcon::paint(
        painter, drawn.rect(), QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
        dark ? Theme::withAlpha(Qt::white, 0.78)
             : Theme::withAlpha(Theme::color(Theme::ColorRole::primary, palette), 0.72));
    painter.end();
    // On a 24-unit grid: the disc's centre, and the top of the upper arrow's arc.
    const QColor disc = drawn.pixelColor(48, 48);
    // The 96-pixel image is 4 pixels per unit of the 24-unit grid, so (48, 48) is unit (12, 12)
    // and (48, 28) is unit (12, 7).
    const QColor arrow = drawn.pixelColor(48, 28);
    QVERIFY2(WidgetTest::contrastRatio(disc, window) >= 3, qPrintable(disc.name()));
    // The disc must stand out from the window, and the arrow from the disc, each at 3:1 or more.
    QVERIFY2(WidgetTest::contrastRatio(arrow, disc) >= 3,
             qPrintable(arrow.name() + u' ' + disc.name()));
}

void TestViewKit::collectionTint_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("tint");
    // Tints are stored as ints because the data column is an int. Five known tokens map to their
    // named colours.
    QTest::newRow("teal") << "teal" << int(Theme::NamedColor::teal);
    QTest::newRow("amber") << "amber" << int(Theme::NamedColor::orange);
    QTest::newRow("blue") << "blue" << int(Theme::NamedColor::blue);
    QTest::newRow("rose") << "rose" << int(Theme::NamedColor::pink);
    QTest::newRow("sand") << "sand" << int(Theme::NamedColor::brown);
    // An unknown token falls back to brown, the same tint that "sand" maps to.
    QTest::newRow("unknown") << "violet" << int(Theme::NamedColor::brown);
    // Matching is case-sensitive, so "Teal" falls back as well.
    QTest::newRow("case matters") << "Teal" << int(Theme::NamedColor::brown);
}

void TestViewKit::collectionTint() {
    QFETCH(QString, token);
    QFETCH(int, tint);
    // The :: prefix calls the free function collectionTint, not this slot of the same name.
    QCOMPARE(int(::collectionTint(token)), tint);
}

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because this .cpp declares the Q_OBJECT class.
QTEST_MAIN(TestViewKit)
#include "tst_viewkit.moc"
