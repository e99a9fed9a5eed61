/*
 * Test helpers that make widget tests come out the same on every machine and let them ask what a
 * user would see. setUpApplication fixes the style, font, locale and palette; the palette
 * functions build variants on top of the style's own palette, and addPaletteRows hands them to
 * data-driven tests, which switch with usePalette. Visibility and text queries walk from a widget
 * up to a root, clipping by each ancestor. Contrast checks grab the root's pixels after pending
 * events have run and measure text against what it is painted on. The remaining builders prepare
 * model objects and services for a test.
 */
#include "WidgetTestSupport.h"

#include "model/SkillCatalog.h"
#include "model/WorkspaceSession.h"
#include "support/Fixtures.h"
#include "support/ModelTestAccess.h"
#include "support/TaskSupport.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/FitRow.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/TextTone.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace WidgetTest {

void setUpApplication() {
    // The style goes first because lightPalette asks the current style for its standard palette;
    // set the palette before the style and it would come from the previous style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setPalette(lightPalette());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vesk/AppIcon.png")));
}

QPalette lightPalette() {
    // Every other palette here starts from this one, so after setUpApplication they all inherit
    // the Fusion style's palette for any role they leave alone.
    return QApplication::style()->standardPalette();
}

QPalette darkPalette() {
    // Roles not set below, such as Midlight, Shadow and LinkVisited, keep their light values. Only
    // three text roles get a Disabled colour, the text colour with alpha 110, so disabled text is
    // judged as it blends into what lies behind it.
    QPalette palette = lightPalette();
    const QColor window(36, 37, 40);
    const QColor base(28, 29, 31);
    const QColor text(235, 235, 240);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(52, 53, 57));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(64, 156, 255));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Mid, QColor(70, 70, 75));
    palette.setColor(QPalette::Dark, QColor(20, 20, 22));
    palette.setColor(QPalette::Light, QColor(80, 80, 86));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(235, 235, 240, 110));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(235, 235, 240, 110));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(235, 235, 240, 110));
    return palette;
}

QPalette lightAccentDarkPalette() {
    QPalette palette = darkPalette();
    palette.setColor(QPalette::Window, QColor(42, 46, 50));
    palette.setColor(QPalette::AlternateBase, QColor(42, 46, 50));
    palette.setColor(QPalette::Base, QColor(27, 30, 32));
    palette.setColor(QPalette::Button, QColor(49, 54, 59));
    palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
    // HighlightedText comes back from the light palette, since darkPalette set it to white.
    palette.setColor(QPalette::HighlightedText, lightPalette().color(QPalette::HighlightedText));
    return palette;
}

namespace {

// Breeze Dark's colours as KDE's platform theme sets them; the other roles as the dark palette
// has them.
QPalette breezeDark(const QColor& window, const QColor& base, const QColor& text) {
    // Light, Midlight, Mid and Dark derive from the button colour so bevels and frames follow the
    // face; lighter(150) raises its brightness by half and darker(200) halves it.
    QPalette palette = darkPalette();
    const QColor button(0x31, 0x36, 0x3b);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    palette.setColor(QPalette::LinkVisited, QColor(0x9b, 0x59, 0xb6));
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(125));
    palette.setColor(QPalette::Mid, button.darker(150));
    palette.setColor(QPalette::Dark, button.darker(200));
    return palette;
}

} // namespace

QPalette kdeDarkPalette() {
    // The two KDE variants differ only in the window, base and text colours passed in.
    return breezeDark(QColor(0x20, 0x23, 0x26), QColor(0x1b, 0x1e, 0x20), QColor(0xfc, 0xfc, 0xfc));
}

QPalette olderKdeDarkPalette() {
    return breezeDark(QColor(0x31, 0x36, 0x3b), QColor(0x23, 0x26, 0x29), QColor(0xef, 0xf0, 0xf1));
}

QPalette midGreyButtonPalette() {
    // A light palette whose buttons sit between black and white, with the same bevel derivation as
    // breezeDark.
    QPalette palette = lightPalette();
    const QColor button(0x80, 0x80, 0x80);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(125));
    palette.setColor(QPalette::Mid, button.darker(150));
    palette.setColor(QPalette::Dark, button.darker(200));
    return palette;
}

QPalette colouredButtonPalette() {
    // A dark palette with a saturated button face and near-white button text, bevels derived from
    // that face.
    QPalette palette = darkPalette();
    const QColor button(0x1e, 0x3a, 0x5f);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(125));
    palette.setColor(QPalette::Mid, button.darker(150));
    palette.setColor(QPalette::Dark, button.darker(200));
    return palette;
}

void usePalette(const QPalette& palette) {
    QApplication::setPalette(palette);
    // Lets the events posted by the palette change run before a test inspects or grabs a widget.
    QCoreApplication::processEvents();
}

void addPaletteRows() {
    // Meant for a test's _data function: one column named "palette" and one row per variant, in
    // this order.
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << lightPalette();
    QTest::newRow("dark") << darkPalette();
    QTest::newRow("dark with a light accent") << lightAccentDarkPalette();
    QTest::newRow("KDE dark") << kdeDarkPalette();
    QTest::newRow("older KDE dark") << olderKdeDarkPalette();
    QTest::newRow("mid-grey buttons") << midGreyButtonPalette();
    QTest::newRow("coloured buttons") << colouredButtonPalette();
}

QString saveShot(QWidget* widget, const QString& name) {
    // The picture lands at VESK_SCREENSHOT_DIR/name.png; the folder is made if missing, and the
    // path is returned whether or not the save succeeded.
    const QString folder = QStringLiteral(VESK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    // Laid out as the user would see it once the window has settled.
    QCoreApplication::processEvents();
    widget->grab().save(path);
    return path;
}

namespace {

// The part of the widget that shows inside `root` once every widget between them has clipped it,
// in the root's coordinates; empty when none does.
QRect partInSight(const QWidget* widget, const QWidget* root) {
    // isVisible is false when the widget or any ancestor is hidden, so nothing under a hidden
    // parent counts.
    if (!widget->isVisible())
        return {};
    QRect part = widget->rect();
    // Each step moves the rectangle into the parent's coordinates and clips it to the parent. For
    // example a 100×20 widget at (50,10) in a parent 120 wide becomes (50,10,70,20). When widget
    // is root the loop does not run and its whole rect is returned.
    for (const QWidget* current = widget; current != root; current = current->parentWidget()) {
        // Reaching a window before root means the widget lies in another window, so none of it
        // shows in root.
        if (current->isWindow())
            return {};
        part = part.translated(current->pos()) & current->parentWidget()->rect();
        if (part.isEmpty())
            return {};
    }
    return part;
}

// Whether the widget is shown and some of it lies inside `root` once every widget between them
// has clipped it.
bool isInSight(const QWidget* widget, const QWidget* root) {
    return !partInSight(widget, root).isEmpty();
}

QString plainLabelText(const QLabel& label) {
    // A DataLabel answers with fullText rather than the text it sets on the QLabel.
    if (const auto* data = qobject_cast<const DataLabel*>(&label))
        return data->fullText();
    // The same test QLabel applies to AutoText; rich text goes through QTextDocument so tags and
    // entities never enter a comparison.
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// What the widget itself shows as text: its text, or its label and value.
QStringList ownTexts(const QWidget& widget) {
    // A label answers alone, so its raw text is not read again through the properties below.
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return {plainLabelText(*label)};
    QStringList texts;
    // A widget without one of these properties gives an empty string and is skipped; one with
    // several, say both a label and a value, contributes each of them.
    for (const char* property : {"text", "plainText", "currentText", "label", "value"}) {
        const QString text = widget.property(property).toString();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QStringList rowTexts(const QAbstractItemView& view) {
    QStringList texts;
    const QAbstractItemModel* model = view.model();
    if (!model)
        return texts;
    // Only the first column of top-level rows counts, and only rows whose rectangle overlaps the
    // viewport, so rows scrolled away are not reported.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (view.visualRect(index).intersects(view.viewport()->rect()))
            texts.append(index.data(Qt::DisplayRole).toString());
    }
    return texts;
}

// The row's widgets that show, in layout order.
QList<QWidget*> shownInRow(const FitRow& row) {
    QList<QWidget*> widgets;
    for (int i = 0; i < row.layout()->count(); ++i) {
        QWidget* widget = row.layout()->itemAt(i)->widget();
        // isHidden checks only the widget's own flag, so this works even while the row itself is
        // not shown; spacers and other items without a widget are skipped.
        if (widget && !widget->isHidden())
            widgets.append(widget);
    }
    return widgets;
}

// Lets every level of nested layouts take its turn, as a moment later on screen.
void settle() {
    // Each round delivers posted layout requests and then other events, so a child layout's change
    // reaches its parent's layout in the next round; twelve rounds cover that many levels of
    // nesting.
    for (int level = 0; level < 12; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace

int sideBySideWidth(const FitRow& row) {
    const QList<QWidget*> widgets = shownInRow(row);
    int width = 0;
    for (const QWidget* widget : widgets)
        width += widget->sizeHint().width();
    // For example three widgets 40, 60 and 30 wide with spacing 6 give 130 + 12 = 142; with no
    // widgets the max keeps the spacing term at 0. Contents margins are not included.
    return width + row.layout()->spacing() * std::max<int>(0, int(widgets.size()) - 1);
}

bool standsInOneLine(const FitRow& row) {
    const QList<QWidget*> widgets = shownInRow(row);
    // Each widget must share the previous one's top and start right of its right edge; fewer than
    // two widgets always pass.
    for (qsizetype i = 1; i < widgets.size(); ++i) {
        const QRect before = widgets.at(i - 1)->geometry();
        const QRect current = widgets.at(i)->geometry();
        if (current.top() != before.top() || current.left() <= before.right())
            return false;
    }
    return true;
}

bool standsInOneColumn(const FitRow& row) {
    const QList<QWidget*> widgets = shownInRow(row);
    // The vertical counterpart: equal left edges and each widget starting below the previous one's
    // bottom.
    for (qsizetype i = 1; i < widgets.size(); ++i) {
        const QRect before = widgets.at(i - 1)->geometry();
        const QRect current = widgets.at(i)->geometry();
        if (current.left() != before.left() || current.top() <= before.bottom())
            return false;
    }
    return true;
}

bool resizeUntilWidth(QWidget& window, const QWidget& child, int width) {
    // Resizes only the width, never below 1, and lets layouts settle before reading the child's
    // width.
    const auto childWidthAt = [&](int windowWidth) {
        window.resize(std::max(1, windowWidth), window.height());
        settle();
        return child.width();
    };
    // The child mostly follows the window one for one: try that first.
    settle();
    // Shifts the window by the difference: window 800 with child 600, target 500, tries a window
    // of 700.
    if (child.width() == width || childWidthAt(window.width() + width - child.width()) == width)
        return true;
    // Else the child stops following somewhere (its own width reached, a scroll bar, another
    // column count), but it never narrows as the window widens: look for the narrowest window
    // that makes it at least `width` wide.
    int narrow = window.width();
    int wide = window.width();
    // Shrinks by 64, 128, 256 and so on until the child is narrower than the target or the window
    // is 1 wide, giving a lower bound.
    for (int step = 64; child.width() >= width && narrow > 1; step *= 2)
        childWidthAt(narrow = std::max(1, narrow - step));
    // Grows by doubling steps until the child reaches the target, giving up once the window passes
    // 20000.
    for (int step = 64; childWidthAt(wide) < width; step *= 2) {
        if (wide > 20000)
            return false;
        wide += step;
    }
    // Even the narrowest window tried gives at least the target, so no narrower child exists; the
    // window is left at that width.
    if (childWidthAt(narrow) >= width)
        return child.width() == width;
    // Invariant: at narrow the child is below the target, at wide it is at least the target. The
    // search ends with wide the narrowest window that reaches the target, and succeeds only if the
    // child is exactly that wide there, since it may jump past the target.
    while (wide - narrow > 1) {
        const int middle = narrow + (wide - narrow) / 2;
        (childWidthAt(middle) >= width ? wide : narrow) = middle;
    }
    return childWidthAt(wide) == width;
}

QStringList shownTexts(const QWidget* root) {
    QStringList texts;
    // Root comes first, then every descendant at any depth; each is kept only when some of it
    // shows inside root.
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<const QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        if (!isInSight(widget, root))
            continue;
        texts.append(ownTexts(*widget));
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
            texts.append(rowTexts(*view));
    }
    return texts;
}

QStringList unshownTexts(const QWidget* root, const QStringList& texts) {
    const QStringList shown = shownTexts(root);
    QStringList missing;
    for (const QString& text : texts) {
        // Matching is by substring: "Save" is found in "Save all". The result keeps the requested
        // order, and an empty list means everything was shown.
        const bool found = std::any_of(shown.begin(), shown.end(),
                                       [&](const QString& one) { return one.contains(text); });
        if (!found)
            missing.append(text);
    }
    return missing;
}

bool paintsOnPalette(QWidget* widget, const QPalette& palette) {
    QCoreApplication::processEvents();
    const QImage picture = widget->grab().toImage();
    QHash<QRgb, int> counts;
    // Sampling every second pixel in each direction reads a quarter of the picture, enough to find
    // the dominant colour.
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2)
            ++counts[picture.pixel(x, y)];
    }
    QRgb dominant = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            dominant = it.key();
        }
    }
    // The most common sampled colour must equal the palette's Window or Base exactly; on a tie the
    // hash's iteration order decides.
    return QColor(dominant) == palette.color(QPalette::Window) ||
           QColor(dominant) == palette.color(QPalette::Base);
}

namespace {

double relativeLuminance(const QColor& color) {
    // Turns an sRGB channel into linear light and weights green most; white gives 1, black 0.
    const auto linear = [](float channel) {
        return channel <= 0.03928f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

// What the label is painted on: the middle colour, by luminance, of the area's outermost pixels.
// A label's margin keeps its text off them, and a stray glyph pixel or a backdrop's gradient
// does not move the middle.
QColor edgeColor(const QImage& picture, const QRect& area) {
    QList<QColor> edge;
    // Top and bottom rows first, then the side columns without their corners. A 10×4 area gives 20
    // + 4 = 24 pixels and the median is element 12. The caller must pass a non-empty area inside
    // the picture.
    for (int x = area.left(); x <= area.right(); ++x) {
        edge.append(picture.pixelColor(x, area.top()));
        edge.append(picture.pixelColor(x, area.bottom()));
    }
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        edge.append(picture.pixelColor(area.left(), y));
        edge.append(picture.pixelColor(area.right(), y));
    }
    std::sort(edge.begin(), edge.end(), [](const QColor& a, const QColor& b) {
        return relativeLuminance(a) < relativeLuminance(b);
    });
    return edge.at(edge.size() / 2);
}

// The colour the widget paints `role` in: the palette's colour for the state it is in.
QColor paintedColor(const QWidget* widget, QPalette::ColorRole role) {
    // Disabled outranks everything; an enabled widget reads the Active group only while its window
    // is the active one, otherwise Inactive.
    const QPalette::ColorGroup group = !widget->isEnabled()       ? QPalette::Disabled
                                       : widget->isActiveWindow() ? QPalette::Active
                                                                  : QPalette::Inactive;
    return widget->palette().color(group, role);
}

// The part of `widget` that `picture` of `root` shows, in the picture's pixels, `inset` in from
// its edges.
QRect pictureArea(const QImage& picture, const QWidget* root, const QWidget* widget,
                  QMargins inset) {
    const QRect part = partInSight(widget, root);
    if (part.isEmpty())
        return {};
    // partInSight is in logical coordinates but the grab is in device pixels. At ratio 2,
    // (10,5,40,20) becomes (20,10,80,40), and an inset of 3 leaves (23,13,74,34) before clipping
    // to the picture.
    const qreal scale = picture.devicePixelRatio();
    return QRect(part.topLeft() * scale, part.size() * scale).marginsRemoved(inset) &
           picture.rect();
}

// `color` laid over what the widget is painted on, and its contrast against that: the edge
// colour of the widget's part that `picture` of `root` shows, `inset` pixels in from its edges.
// None when none of it shows.
std::optional<PaintedText> paintedText(const QImage& picture, const QWidget* root,
                                       const QWidget* widget, const QColor& color, QMargins inset) {
    const QRect area = pictureArea(picture, root, widget, inset);
    if (area.isEmpty())
        return std::nullopt;
    const QColor background = edgeColor(picture, area);
    // Compositing first means a translucent colour, such as the disabled text, is judged by what
    // it blends into.
    const QColor text = composited(color, background);
    return PaintedText{text, background, contrastRatio(text, background)};
}

// The text painted in `area` of `picture`, against what it is painted on, both as the pixels
// show them. The ground is the area's most common colour; the text's colour is its fullest pixel,
// the one that stands out most from the ground, since antialiasing only blends the text into the
// ground. None when the area shows nothing but its ground.
std::optional<PaintedText> measuredText(const QImage& picture, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    std::optional<PaintedText> text;
    // The ground itself is excluded, so an area holding only its ground leaves the result empty.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double contrast = contrastRatio(QColor(it.key()), QColor(ground));
        if (it.key() != ground && (!text || contrast > text->contrast))
            text = PaintedText{QColor(it.key()), QColor(ground), contrast};
    }
    return text;
}

} // namespace

// A button's text against its face, which may be a gradient or a capsule of the button's own,
// as `root` paints it. The text's pixels are those the button paints otherwise without its text
// and symbol; its colour is the one of them that stands out most, judged against every pixel of
// the face behind the text's extent. None when none of the button shows.
std::optional<PaintedText> buttonText(QWidget* root, QAbstractButton* button) {
    const QRect part = partInSight(button, root);
    if (part.isEmpty())
        return std::nullopt;
    // Two grabs of the same part: one as painted, one with text and icon removed; whatever differs
    // is the text or symbol.
    const QImage written = root->grab(part).toImage();
    const QString text = button->text();
    const QIcon icon = button->icon();
    button->setText(QString());
    button->setIcon(QIcon());
    const QImage blank = root->grab(part).toImage();
    // The icon and text go back before anything can return, so the button is left as it was.
    button->setIcon(icon);
    button->setText(text);
    // Changing the text can change the button's size; pictures of different sizes cannot be
    // compared pixel by pixel.
    if (written.size() != blank.size())
        return std::nullopt;
    QRect extent;
    QColor ink;
    // Starting at 1 means a pixel that differs but has the same luminance as the face never
    // becomes the ink; when none stands out, ink stays invalid and nothing is reported.
    double inkContrast = 1;
    for (int y = 0; y < written.height(); ++y) {
        for (int x = 0; x < written.width(); ++x) {
            if (written.pixel(x, y) == blank.pixel(x, y))
                continue;
            extent |= QRect(x, y, 1, 1);
            const double contrast = contrastRatio(written.pixelColor(x, y), blank.pixelColor(x, y));
            if (contrast > inkContrast) {
                inkContrast = contrast;
                ink = written.pixelColor(x, y);
            }
        }
    }
    if (!ink.isValid())
        return std::nullopt;
    std::optional<PaintedText> least;
    // The ink is then judged against every face pixel inside the text's bounding box and the
    // lowest ratio wins, so a gradient counts at its worst point: white ink over a face running
    // from black (21:1) to a grey of luminance 0.2 reports about 4.2:1.
    for (int y = extent.top(); y <= extent.bottom(); ++y) {
        for (int x = extent.left(); x <= extent.right(); ++x) {
            const double contrast = contrastRatio(ink, blank.pixelColor(x, y));
            if (!least || contrast < least->contrast)
                least = PaintedText{ink, blank.pixelColor(x, y), contrast};
        }
    }
    return least;
}

QColor composited(const QColor& top, const QColor& bottom) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    // An opaque one-pixel image holds the backdrop, and the painter's default source-over blend
    // lays top over it; white at alpha 110 over black gives (110,110,110).
    pixel.fill(bottom);
    {
        // The painter must end, at the close of this block, before the pixel is read back.
        QPainter painter(&pixel);
        painter.fillRect(pixel.rect(), top);
    }
    return pixel.pixelColor(0, 0);
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // Symmetric, ranging from 1 for equal luminance to 21 for black against white.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double textContrast(QWidget* root, const QWidget* widget, QPalette::ColorRole role, int inset) {
    QCoreApplication::processEvents();
    const QImage picture = root->grab().toImage();
    const std::optional<PaintedText> painted = paintedText(
        picture, root, widget, paintedColor(widget, role), QMargins(inset, inset, inset, inset));
    // A widget that does not show in root gives 0, below any minimum a test checks.
    return painted ? painted->contrast : 0;
}

double paintedContrast(const QImage& picture, const QRect& area) {
    // The same ground-and-furthest-pixel measure as measuredText, returning only the ratio; a
    // uniform area gives 1. The area must lie within the picture.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double furthest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        furthest = std::max(furthest, contrastRatio(QColor(it.key()), QColor(background)));
    return furthest;
}

QList<QRect> paintedBands(const QImage& picture, const QRect& area, const QColor& background) {
    QList<QRect> bands;
    std::optional<int> top;
    // The extra pass at bottom + 1 counts as unpainted and closes a band that runs to the area's
    // bottom edge.
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool painted = false;
        // Any pixel that differs exactly from the background, antialiasing included, makes the row
        // painted; consecutive painted rows form one band spanning the area's width. With rows 3–5
        // and 9 painted in an area at top 0, the bands are (y 3, height 3) and (y 9, height 1).
        for (int x = area.left(); x <= area.right() && y <= area.bottom() && !painted; ++x)
            painted = picture.pixelColor(x, y) != background;
        if (painted && !top)
            top = y;
        if (!painted && top) {
            bands.append(QRect(area.left(), *top, area.width(), y - *top));
            top.reset();
        }
    }
    return bands;
}

QStringList faintTexts(QWidget* root) {
    QCoreApplication::processEvents();
    // Labels and pills are measured on this one picture; buttons take their own grabs in
    // buttonText.
    const QImage picture = root->grab().toImage();
    QStringList faint;
    const auto report = [&](const QString& text, const std::optional<PaintedText>& painted) {
        // Below 4.5:1 counts as faint; entries read like "Save (3.21:1)".
        if (painted && painted->contrast < 4.5) {
            faint.append(QStringLiteral("%1 (%2:1)").arg(text).arg(painted->contrast, 0, 'f', 2));
            // A list's comparison shows only its size.
            qWarning("Faint: %s, %s on %s", qPrintable(faint.constLast()),
                     qPrintable(painted->text.name()), qPrintable(painted->background.name()));
        }
    };
    const auto check = [&](const QWidget* widget, const QString& text, QMargins inset) {
        const QRect area = pictureArea(picture, root, widget, inset);
        if (!area.isEmpty())
            report(text, measuredText(picture, area));
    };
    // Hidden or clipped labels drop out in check, because their picture area is empty.
    for (const QLabel* label : root->findChildren<const QLabel*>()) {
        const QString text = plainLabelText(*label);
        if (!label->isEnabled() || text.trimmed().isEmpty() ||
            textTone(label) == TextTone::tertiary)
            continue;
        check(label, text, {});
    }
    // A pill's text against its capsule: inside the band between the text and the capsule's edge.
    for (const PillLabel* pill : root->findChildren<const PillLabel*>()) {
        // Insetting by half the padding keeps the measured area inside the capsule yet around the
        // text: padding 8×4 gives insets of 4 and 2.
        const QSize band = pill->padding() / 2;
        if (pill->isEnabled() && !pill->text().trimmed().isEmpty())
            check(pill, pill->text(),
                  QMargins(band.width(), band.height(), band.width(), band.height()));
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isEnabled() && !button->text().trimmed().isEmpty())
            report(button->text(), buttonText(root, button));
    }
    return faint;
}

void start(AppModel& model) {
    // Waits, through Fixtures::awaitTask, on the task that model.start() returns.
    Fixtures::awaitTask(model.start());
}

std::unique_ptr<QSettings> sceneStorage(const TestEnvironment& env) {
    // A settings file scene.ini in the test's folder, in INI format; the caller owns it.
    return std::make_unique<QSettings>(env.path(QStringLiteral("scene.ini")), QSettings::IniFormat);
}

QString labelText(const QWidget* parent, const QString& objectName) {
    const auto* label = parent->findChild<DataLabel*>(objectName);
    // The search reaches any depth; when no DataLabel has that name the placeholder names it, so a
    // failed comparison says which label was missing.
    return label ? label->fullText() : QStringLiteral("<no label %1>").arg(objectName);
}

void completeOnboarding(const TestEnvironment& env) {
    // Writes Vesk/state.json under the data directory with completedFirstLaunchOnboarding set to
    // true.
    Fixtures::writeFile(env.dataDirectory() + QStringLiteral("/Vesk/state.json"),
                        R"({"completedFirstLaunchOnboarding": true})");
}

WorkspaceConfig hostedWorkspace(const TestEnvironment& env, const QDateTime& createdAt) {
    WorkspaceConfig workspace;
    // Each call makes a new random id, so two workspaces built here never share one.
    workspace.id = QUuid::createUuid();
    workspace.name = QStringLiteral("Team");
    workspace.path = env.path(QStringLiteral("hub"));
    workspace.createdAt = createdAt;
    workspace.transport = WorkspaceTransportKind::hostedHub;
    return workspace;
}

SkillBinding pendingReviewBinding(const QString& workspaceSkillID, const QString& localPath,
                                  qint64 revision, const QDateTime& detectedAt) {
    SkillBinding binding;
    binding.workspaceSkillID = workspaceSkillID;
    binding.localPath = localPath;
    binding.installedFromWorkspace = true;
    WorkspacePendingReview review;
    review.remoteRevision = revision;
    // The hash follows the revision, revision 7 giving "hash-7", so equal revisions give equal
    // hashes.
    review.remoteContentHash = QStringLiteral("hash-") + QString::number(revision);
    review.detectedAt = detectedAt;
    binding.pendingWorkspaceReview = review;
    return binding;
}

void listSharedSkills(AppModel& model, const QList<WorkspaceSkill>& skills) {
    // The skills go in through test access first; the catalog is rebuilt afterwards so it reflects
    // them.
    ModelTestAccess::setWorkspaceSkills(*model.workspaceSession(), skills);
    model.catalog().rebuildCatalog();
}

std::unique_ptr<SkillDraftingService> draftingServiceWithoutHelper() {
    // Its configuration provider returns an empty optional every time it is asked.
    return std::make_unique<SkillDraftingService>(
        [] { return std::optional<CodexExecutableConfiguration>(); },
        std::make_shared<RecordingDesktopServices>());
}

std::unique_ptr<SkillDraftingService>
draftingService(const FakeAppServer& server, std::shared_ptr<const Clock> clock,
                std::shared_ptr<RecordingDesktopServices> desktop) {
    // The server's configuration is read once here and copied into the provider, so it returns the
    // same value on every call.
    const CodexExecutableConfiguration configuration = server.configuration();
    return std::make_unique<SkillDraftingService>(
        [configuration] { return configuration; }, std::move(desktop),
        SkillDraftingEnvironment{std::move(clock), QLocale(QLocale::English), {}});
}

int documentPosition(const QString& text, qsizetype index) {
    QTextDocument document;
    // Counts the text before index as the document sees it; characterCount includes the final
    // paragraph separator, hence the minus 1, so "ab" with index 2 gives 3 − 1 = 2.
    document.setPlainText(text.left(index));
    return document.characterCount() - 1;
}

QString codePoints(const QString& text) {
    QString out;
    for (QChar c : text) {
        // Anything outside printable ASCII shows as its code in lowercase hex padded to four
        // digits: a tab becomes <U+0009>, é becomes <U+00e9>. It works on UTF-16 units, so a
        // character beyond them shows as two surrogate codes.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace WidgetTest
