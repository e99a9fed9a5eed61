#pragma once

#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

class QFrame;

// One of the welcome's two large buttons: a capsule with a gradient, a soft shadow that
// tightens while pressed, and 62 % opacity while disabled.
class WelcomeActionButton : public QPushButton {
    Q_OBJECT

public:
    enum class Variant { primary, secondary };

    WelcomeActionButton(Variant variant, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Variant m_variant;
    QVariantAnimation m_press; // 0 released, 1 pressed
};

// The full-window welcome shown over the main window until onboarding is done: the product's
// introduction, "Sync Existing Skills", "View local skills to start", and a popover explaining
// the sync. It only reports the two choices; the model decides when it goes away.
class FirstLaunchWelcomeScreen : public QWidget {
    Q_OBJECT

public:
    explicit FirstLaunchWelcomeScreen(QWidget* parent = nullptr);

    // While the migration runs the primary button says so and both buttons are disabled.
    void setMigrating(bool migrating);
    QFrame* syncDetailsPopover() const { return m_popover; }

Q_SIGNALS:
    void syncExistingSkillsRequested();
    void startFromScratchRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleSyncDetails();

    WelcomeActionButton* m_syncButton;
    WelcomeActionButton* m_startButton;
    QPushButton* m_detailsLink;
    QFrame* m_popover;
};
