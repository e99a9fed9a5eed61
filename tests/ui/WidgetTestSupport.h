#pragma once

#include "codex/SkillDraftingService.h"
#include "model/AppModel.h"
#include "support/FakeAppServer.h"
#include "support/ModelFixture.h"
#include "support/RecordingDesktopServices.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QPalette>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

class FitRow;
class QAbstractButton;
class QWidget;

// What every widget test shares: the same style, fonts, locale and palette on every machine,
// a real model on a temporary home, and screenshots a person can look at.
namespace WidgetTest {

// Fusion, DejaVu Sans at 10 points, US English, the light palette. Call in initTestCase.
void setUpApplication();
QPalette lightPalette();
// A dark palette as Qt's own KDE platform theme gives it under a dark colour scheme: the scheme's
// colours, with the placeholder text role left at QPalette's default, half-transparent black.
QPalette darkPalette();
// A dark palette with a light blue accent whose highlighted text role the theme leaves at its
// default white, as some platform themes give it.
QPalette lightAccentDarkPalette();
// A dark palette with KDE's Breeze Dark colours, as its platform theme gives it; and with the
// lighter window and views the scheme had before.
QPalette kdeDarkPalette();
QPalette olderKdeDarkPalette();
// The light palette with mid-grey buttons, as some desktop themes give them.
QPalette midGreyButtonPalette();
// A dark palette whose buttons are coloured, a dark steel blue.
QPalette colouredButtonPalette();
// Makes the palette the application's and lets every widget take it.
void usePalette(const QPalette& palette);
// Data rows of one column, "palette": the light, the dark, the light-accent dark, both KDE dark,
// the mid-grey button and the coloured button palette, the palettes every text must read in.
void addPaletteRows();

// Saves the widget as it paints into the build tree's screenshots folder; returns the path.
QString saveShot(QWidget* widget, const QString& name);

// The texts a person sees in the widget's picture: those of the labels, buttons, fields, editors
// and pills below it that are shown and not clipped out of sight (scrolled away, outside the
// widget), and the display texts of the rows an item view shows. A shortened data label counts
// with its whole text, which its tool tip shows.
QStringList shownTexts(const QWidget* root);
// Those of `texts` that no shown text contains; empty when the picture shows them all.
QStringList unshownTexts(const QWidget* root, const QStringList& texts);
// True when the colour most of the picture is painted in is the palette's window or base
// colour: no part of the view kept a background of its own.
bool paintsOnPalette(QWidget* widget, const QPalette& palette);
// `top` laid over `bottom` as a painter paints it, in 8-bit channels.
QColor composited(const QColor& top, const QColor& bottom);
// The contrast of two opaque colours as the web's accessibility guidelines measure it, from 1
// (the same) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);
// The contrast of the widget's `role` colour for the state it is in (disabled, active or
// inactive) against what the picture of `root` shows along the inside of the widget's edge,
// `inset` pixels in: past a field's frame, and clear of its text. 0 when none of it shows.
double textContrast(QWidget* root, const QWidget* widget, QPalette::ColorRole role, int inset);
// The contrast of what is painted in `area` of `picture` against the area's most common colour,
// its background: of the colour that stands furthest from it, as the fully covered pixels of a
// text show its colour and antialiasing only blends it into the background. 1 when the area
// shows one colour.
double paintedContrast(const QImage& picture, const QRect& area);
// The bands of pixel rows of `area` in `picture` that show anything but `background`, top to
// bottom, each as wide as the area.
QList<QRect> paintedBands(const QImage& picture, const QRect& area, const QColor& background);
// The texts below `root` that are hard to read: those of the shown, enabled labels (all but the
// deliberately faint tertiary ones), pills and buttons whose painted text has less than 4.5:1
// contrast against what it is painted on, both as the picture's pixels show them: the text's
// fullest pixel against the label's ground or the pill's capsule around the text, or against
// every pixel of the button's face behind the text. Each comes with its contrast; empty when
// every such text reads.
QStringList faintTexts(QWidget* root);

// A text as it is painted, the colour painted behind it, and the contrast between the two.
struct PaintedText {
    QColor text;
    QColor background;
    double contrast;
};

// A button's text against its face as `root` paints it (see the definition for how the text's
// pixels are told from the face's); none when none of the button shows.
std::optional<PaintedText> buttonText(QWidget* root, QAbstractButton* button);

// The width the row's shown widgets need side by side: their own size hints, measured from their
// texts in whatever fonts the machine has, and the row's spacing between them. Tests of how a
// row folds compare the row's width with this, never with a number of pixels that holds for one
// font only.
int sideBySideWidth(const FitRow& row);
// True when the row's shown widgets stand in one line, left to right; in one column, top to
// bottom at the same leading edge.
bool standsInOneLine(const FitRow& row);
bool standsInOneColumn(const FitRow& row);
// Resizes `window` until `child` is `width` wide; false when no window width gives it that.
[[nodiscard]] bool resizeUntilWidth(QWidget& window, const QWidget& child, int width);

// The model's first refresh, awaited in a test.
void start(AppModel& model);

// Stored window settings in a file of the test's own.
std::unique_ptr<QSettings> sceneStorage(const TestEnvironment& env);

// The whole text of the DataLabel named `objectName` below `parent`.
QString labelText(const QWidget* parent, const QString& objectName);

// A state file saying onboarding is done, so no welcome shows.
void completeOnboarding(const TestEnvironment& env);

// A hosted workspace in the test's own folder, chosen at `createdAt`.
WorkspaceConfig hostedWorkspace(const TestEnvironment& env, const QDateTime& createdAt);
// The local copy at `localPath` installed from the shared skill `workspaceSkillID`, whose
// revision `revision` waits for review, unread.
SkillBinding pendingReviewBinding(const QString& workspaceSkillID, const QString& localPath,
                                  qint64 revision, const QDateTime& detectedAt);
// Lists the shared skills in the model's session and rebuilds the catalog, as a refresh that
// read them from the workspace would.
void listSharedSkills(AppModel& model, const QList<WorkspaceSkill>& skills);

// A drafting service that finds no Codex helper, for views that never need one.
std::unique_ptr<SkillDraftingService> draftingServiceWithoutHelper();
// A drafting service over the fake helper, in English, on the clock, opening pages through
// `desktop`.
std::unique_ptr<SkillDraftingService>
draftingService(const FakeAppServer& server, std::shared_ptr<const Clock> clock,
                std::shared_ptr<RecordingDesktopServices> desktop);

// The document position of an index of `text` that starts one of its characters: a text
// document holds each line break, a CR LF pair too, as one character.
int documentPosition(const QString& text, qsizetype index);

// The text with its control characters and the characters above ASCII as code points, so a
// failed comparison shows which one differs.
QString codePoints(const QString& text);

} // namespace WidgetTest
