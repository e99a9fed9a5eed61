#pragma once

#include <QFrame>
#include <QPushButton>

#include <optional>

class AppModel;
class DataLabel;
class GitHubSources;
class QLineEdit;

// The popover of "Add GitHub source": one field for a repository or tree URL and "Save", which
// hands the trimmed URL to the model on the branch "main" with manual review, letting the model
// name the source. It closes when the model adds the source. When the model refuses it, the
// popover stays open with the text and shows the model's error under the field, since an alert
// window would close it; closing the popover clears that error.
class GitHubSourceQuickAddPopover : public QFrame {
    Q_OBJECT

public:
    GitHubSourceQuickAddPopover(AppModel& model, GitHubSources& gitHub, QWidget* parent = nullptr);

    QLineEdit* urlField() const { return m_field; }
    DataLabel* errorLabel() const { return m_error; }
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
    void refreshError();

    AppModel& m_model;
    GitHubSources& m_gitHub;
    QLineEdit* m_field;
    DataLabel* m_error;
    QPushButton* m_save;
    bool m_isSaving = false;
    // The model's error about the URL this popover sent, while the model still holds it.
    std::optional<QString> m_shownError;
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
