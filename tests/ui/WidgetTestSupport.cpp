#include "WidgetTestSupport.h"

#include "support/Fixtures.h"
#include "support/TaskSupport.h"
#include "ui/kit/DataLabel.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace WidgetTest {

void setUpApplication() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setPalette(lightPalette());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vesk/AppIcon.png")));
}

QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

QPalette darkPalette() {
    QPalette palette;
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
    palette.setColor(QPalette::PlaceholderText, QColor(235, 235, 240, 150));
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

void usePalette(const QPalette& palette) {
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
}

QString saveShot(QWidget* widget, const QString& name) {
    const QString folder = QStringLiteral(VESK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    // Laid out as the user would see it once the window has settled.
    QCoreApplication::processEvents();
    widget->grab().save(path);
    return path;
}

void start(AppModel& model) {
    Fixtures::awaitTask(model.start());
}

std::unique_ptr<AppModel> startedModel(const TestEnvironment& env,
                                       std::shared_ptr<const Clock> clock,
                                       bool showsCollaborationSurface) {
    auto model =
        makeTestModel(env, std::move(clock), std::chrono::seconds(300), showsCollaborationSurface);
    start(*model);
    return model;
}

std::unique_ptr<QSettings> sceneStorage(const TestEnvironment& env) {
    return std::make_unique<QSettings>(env.path(QStringLiteral("scene.ini")), QSettings::IniFormat);
}

QString labelText(const QWidget* parent, const QString& objectName) {
    const auto* label = parent->findChild<DataLabel*>(objectName);
    return label ? label->fullText() : QStringLiteral("<no label %1>").arg(objectName);
}

void completeOnboarding(const TestEnvironment& env) {
    Fixtures::writeFile(env.dataDirectory() + QStringLiteral("/Vesk/state.json"),
                        R"({"completedFirstLaunchOnboarding": true})");
}

std::unique_ptr<SkillDraftingService> draftingServiceWithoutHelper() {
    return std::make_unique<SkillDraftingService>(
        [] { return std::optional<CodexExecutableConfiguration>(); },
        std::make_shared<RecordingDesktopServices>());
}

std::unique_ptr<SkillDraftingService>
draftingService(const FakeAppServer& server, std::shared_ptr<const Clock> clock,
                std::shared_ptr<RecordingDesktopServices> desktop) {
    const CodexExecutableConfiguration configuration = server.configuration();
    return std::make_unique<SkillDraftingService>(
        [configuration] { return configuration; }, std::move(desktop),
        SkillDraftingEnvironment{std::move(clock), QLocale(QLocale::English), {}});
}

} // namespace WidgetTest
