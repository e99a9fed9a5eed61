#pragma once

#include <QFrame>
#include <QPushButton>

class AppModel;
class GitHubSources;
class QLineEdit;

// The popover of "Add GitHub source": one field for a repository or tree URL and "Save", which
// hands the trimmed URL to the model on the branch "main" with manual review, letting the model
// name the source. It closes when the model adds the source and keeps the text when the model
// refuses it (the model's alert says why).
class GitHubSourceQuickAddPopover : public QFrame {
    Q_OBJECT

public:
    GitHubSourceQuickAddPopover(AppModel& model, GitHubSources& gitHub, QWidget* parent = nullptr);

    QLineEdit* urlField() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    bool isSaving() const { return m_isSaving; }
    // The field's text without white space and line breaks at either end.
    QString trimmedURL() const;

    // Adds the source unless the trimmed URL is empty or an add is already running.
    void submit();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

Q_SIGNALS:
    // The popover went away: after an add, or when the user clicked elsewhere.
    void dismissed();

private:
    void finishSaving(bool added);
    void refreshSaveButton();

    AppModel& m_model;
    GitHubSources& m_gitHub;
    QLineEdit* m_field;
    QPushButton* m_save;
    bool m_isSaving = false;
};

// "Add GitHub source" on the sources screen's import row: opens the quick-add popover under it.
class GitHubSourceQuickAddButton : public QPushButton {
    Q_OBJECT

public:
    // The one look the import row uses.
    enum class Style { inlineCallToAction };

    GitHubSourceQuickAddButton(AppModel& model, GitHubSources& gitHub,
                               Style style = Style::inlineCallToAction, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    bool isPresentingPopover() const { return m_isPresentingPopover; }
    GitHubSourceQuickAddPopover* popover() const { return m_popover; }

private:
    void presentPopover();

    Style m_style;
    bool m_isPresentingPopover = false;
    GitHubSourceQuickAddPopover* m_popover;
};
