/*
 * Runs the create-skill window in two phases and two steps. An outer stack shows a busy indicator
 * while the first show's availability check awaits the drafting service's refreshState, then shows
 * the content. Inside it, a second stack shows the request step until the service holds a
 * generated draft, then the scrolling draft step. The service holds the brief and the draft: edits
 * are pushed to it as typed, and each of its change signals calls refreshFromService. That method
 * writes the texts back, picks the step, and enables, relabels and locks the controls. Drafting
 * and saving run as coroutines through runModelTask; m_session ties each save to the form it began
 * from.
 */
#include "ui/screens/SkillCreationView.h"

#include "codex/SkillDraftingService.h"
#include "library/TextUtilities.h"
#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "ui/kit/BusyIndicator.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/SectionHeading.h"
#include "ui/kit/SeparatorLine.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"
#include "ui/screens/SkillCreationFieldLabel.h"
#include "ui/screens/SkillCreationOutlinedField.h"
#include "ui/screens/SkillCreationStepRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kRequestEditorHeight = 156;
constexpr int kBodyEditorHeight = 216;
constexpr int kRefinementPromptHeight = 78;
constexpr int kSupportingColumnWidth = 280;
constexpr int kCompactFieldWidth = 300;

// A value outside the three cases falls through the switch and gets an empty label.
QString kindLabel(SuggestedSkillSupportingFileKind kind) {
    switch (kind) {
    case SuggestedSkillSupportingFileKind::reference:
        return QStringLiteral("Reference");
    case SuggestedSkillSupportingFileKind::script:
        return QStringLiteral("Script");
    case SuggestedSkillSupportingFileKind::asset:
        return QStringLiteral("Asset");
    }
    return {};
}

// An outlined editor of the window, at least `minimumHeight` tall and at most `maximumHeight`.
BorderedTextEditor* outlinedEditor(const QString& placeholder, int minimumHeight,
                                   std::optional<int> maximumHeight, const QFont& font,
                                   QWidget* parent) {
    auto* editor = new BorderedTextEditor(BorderedTextEditor::Look::outlined, parent);
    editor->setPlaceholder(placeholder);
    editor->setTextFont(font);
    // Tab moves focus to the next control instead of typing a tab character.
    editor->editor()->setTabChangesFocus(true);
    editor->setMinimumHeight(minimumHeight);
    if (maximumHeight)
        editor->setMaximumHeight(*maximumHeight);
    // With a maximum height, the editor keeps a fixed height; without one, it grows vertically
    // with the window.
    editor->setSizePolicy(QSizePolicy::Expanding,
                          maximumHeight ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    return editor;
}

QPushButton* actionButton(const QString& text, const QString& objectName, ButtonRole role,
                          QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Return in a field types into it; it never presses a button of the window.
    button->setAutoDefault(false);
    setButtonRole(button, role);
    return button;
}

// The drafting and saving outlive the window. A draft holds the window and the service weakly
// and acts on whichever of them is still there when the answer comes; a save reports to its
// window only, and only while that window is still there.
QCoro::Task<> runGeneration(QPointer<SkillCreationView> view,
                            QPointer<SkillDraftingService> service,
                            QList<ExistingSkillSummary> existingSkills,
                            std::optional<QString> refinement,
                            std::function<void()> clearRefinementPrompt) {
    co_await service->generateDraft(std::move(existingSkills), std::move(refinement));
    // The refine prompt is emptied only when the run ends with a draft in the service, so a failed
    // drafting or refinement keeps what the user typed.
    if (view && service && service->hasGeneratedDraft())
        clearRefinementPrompt();
}

// The result goes through a shared bool that the caller also holds. The completion callback can
// read it after this coroutine's frame is gone.
QCoro::Task<> runSave(QPointer<SkillEditor> editor, SkillEditorDraft draft,
                      std::shared_ptr<bool> created) {
    *created = co_await editor->createSkill(std::move(draft));
}

} // namespace

SkillCreationView::SkillCreationView(AppModel& model, SkillCatalog& catalog, SkillEditor& editor,
                                     SkillDraftingService& draftingService, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_editor(editor)
    , m_service(draftingService)
    , m_phases(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("skillCreationView"));
    auto* layout = Layout::column(Spacing::none, this);
    layout->addWidget(m_phases);

    auto* checking = new QWidget(m_phases);
    checking->setObjectName(QStringLiteral("availabilityCheck"));
    auto* checkingLayout = new QVBoxLayout(checking);
    checkingLayout->addWidget(new BusyIndicator(32, checking), 0, Qt::AlignCenter);
    // The busy page is index 0 and the content index 1, the two indices setCheckingAvailability
    // switches between.
    m_phases->addWidget(checking);

    auto* content = new QWidget(m_phases);
    content->setObjectName(QStringLiteral("creationContent"));
    auto* contentLayout = Layout::column(Spacing::l, content, Spacing::around(Spacing::xl));
    // At most 980 wide between its margins.
    content->setMaximumWidth(980 + 2 * Spacing::xl);

    auto* header = Layout::row(Spacing::s);
    auto* title = new DataLabel(QStringLiteral("Create Skill"), content);
    title->setObjectName(QStringLiteral("creationTitle"));
    title->setFont(Theme::font(Theme::TextStyle::largeTitle, QFont::DemiBold));
    // Baseline alignment sets the large title and the smaller step label on one text line.
    header->addWidget(title, 0, Qt::AlignBaseline);
    m_stepLabel = new DataLabel(content);
    m_stepLabel->setObjectName(QStringLiteral("creationStep"));
    m_stepLabel->setFont(Theme::font(Theme::TextStyle::title3, QFont::Medium));
    setTextTone(m_stepLabel, TextTone::secondary);
    header->addWidget(m_stepLabel, 0, Qt::AlignBaseline);
    header->addStretch(1);
    contentLayout->addLayout(header);

    m_statusBanner = makeStatusBanner();
    contentLayout->addWidget(m_statusBanner);

    m_steps = new QStackedWidget(content);
    m_requestStep = makeRequestStep();
    m_steps->addWidget(m_requestStep);
    m_draftStep = makeDraftStep();
    m_steps->addWidget(m_draftStep);
    // Stretch 1 gives the current step all spare height; the header, banner and action bar keep
    // their natural height.
    contentLayout->addWidget(m_steps, 1);
    contentLayout->addWidget(makeActionBar());
    m_phases->addWidget(content);

    // Window-wide, so the keys work from inside the editors too.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* draftKeys = new QShortcut(keys, this);
        draftKeys->setContext(Qt::WindowShortcut);
        connect(draftKeys, &QShortcut::activated, this, [this] {
            // Mirrors the Draft button: only in the first step and only while the button is
            // enabled. The draft check matters because the button is hidden, not disabled, once a
            // draft exists.
            if (!m_isCheckingAvailability && !m_service.hasGeneratedDraft() && m_draft->isEnabled())
                generateDraft();
        });
    }
    auto* saveKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKeys->setContext(Qt::WindowShortcut);
    connect(saveKeys, &QShortcut::activated, this, [this] {
        // Mirrors the Save button, which shows only once a draft exists and stays disabled during
        // a save.
        if (!m_isCheckingAvailability && m_service.hasGeneratedDraft() && m_save->isEnabled())
            saveDraft();
    });

    // Every service signal that changes what the window shows triggers one full refresh rather
    // than a targeted update.
    for (auto changed :
         {&SkillDraftingService::briefChanged, &SkillDraftingService::draftNameChanged,
          &SkillDraftingService::draftDescriptionChanged, &SkillDraftingService::draftBodyChanged,
          &SkillDraftingService::isGeneratingChanged,
          &SkillDraftingService::hasGeneratedDraftChanged,
          &SkillDraftingService::lastErrorMessageChanged,
          &SkillDraftingService::requiresOpenAIAuthChanged, &SkillDraftingService::accountChanged,
          &SkillDraftingService::suggestedSupportingFilesChanged})
        connect(&m_service, changed, this, &SkillCreationView::refreshFromService);
    // Fills the window from the service's current state, which may already hold a brief or a
    // draft.
    refreshFromService();
}

QWidget* SkillCreationView::makeStatusBanner() {
    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("creationStatus"));
    auto* layout = Layout::column(Spacing::m, banner);
    layout->addWidget(new SeparatorLine(Qt::Horizontal, banner));
    auto* row = Layout::row(Spacing::m);
    // Starts with no symbol; refreshFromService sets the symbol and tint whenever a status shows.
    m_statusSymbol = new SymbolView(QString(), 17, banner);
    m_statusSymbol->setObjectName(QStringLiteral("statusSymbol"));
    m_statusSymbol->setWeight(1.15);
    // Down to where the title's first line sits.
    auto* symbolColumn =
        Layout::column(Spacing::none, nullptr,
                       QMargins(Spacing::none, Spacing::xxs, Spacing::none, Spacing::none));
    symbolColumn->addWidget(m_statusSymbol);
    symbolColumn->addStretch(1);
    row->addLayout(symbolColumn);
    auto* texts = Layout::column(Spacing::xs);
    m_statusTitle = new DataLabel(banner);
    m_statusTitle->setObjectName(QStringLiteral("statusTitle"));
    m_statusTitle->setFont(Theme::font(Theme::TextStyle::headline));
    texts->addWidget(m_statusTitle);
    m_statusMessage = new DataLabel(banner);
    m_statusMessage->setObjectName(QStringLiteral("statusMessage"));
    m_statusMessage->setFont(Theme::font(Theme::TextStyle::callout));
    setTextTone(m_statusMessage, TextTone::secondary);
    m_statusMessage->setWordWrap(true);
    texts->addWidget(m_statusMessage);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    return banner;
}

QWidget* SkillCreationView::makeRequestStep() {
    auto* step = new QWidget;
    step->setObjectName(QStringLiteral("requestStep"));
    auto* layout = Layout::row(Spacing::xl, step);

    auto* request = Layout::column(Spacing::l);
    request->addWidget(new SectionHeading(SectionHeading::Size::large,
                                          QStringLiteral("Describe the skill you want to create"),
                                          QString(), step));
    m_requestEditor = outlinedEditor(
        QStringLiteral("Describe what the skill should do, when it should be used, and any "
                       "constraints it should follow."),
        kRequestEditorHeight, std::nullopt, Theme::font(Theme::TextStyle::body), step);
    m_requestEditor->setObjectName(QStringLiteral("requestEditor"));
    // Stretch 1 lets the request editor, which has no maximum height, take the column's spare
    // height.
    request->addWidget(m_requestEditor, 1);
    layout->addLayout(request, 1);

    auto* stepsColumn = new QWidget(step);
    stepsColumn->setObjectName(QStringLiteral("stepsOverview"));
    // The same fixed 280 width as the draft step's supporting column, so the left column keeps its
    // width across both steps.
    stepsColumn->setFixedWidth(kSupportingColumnWidth);
    auto* steps = Layout::column(Spacing::xl, stepsColumn);
    // Stretches before and after the three rows centre them vertically in the column.
    steps->addStretch(1);
    steps->addWidget(new SkillCreationStepRow(
        QStringLiteral("wand.and.stars"), QStringLiteral("Generate a draft"),
        QStringLiteral("Generation proposes a name, description, instructions, and any useful "
                       "supporting files."),
        stepsColumn));
    steps->addWidget(new SkillCreationStepRow(
        QStringLiteral("slider.horizontal.3"), QStringLiteral("Refine the result"),
        QStringLiteral("Edit the generated instructions until the behavior matches the skill you "
                       "want to ship."),
        stepsColumn));
    steps->addWidget(new SkillCreationStepRow(
        QStringLiteral("tray.and.arrow.down.fill"), QStringLiteral("Save into Vesk"),
        QStringLiteral("The saved skill lands in your managed library and becomes the selected "
                       "catalog item."),
        stepsColumn));
    steps->addStretch(1);
    layout->addWidget(stepsColumn);

    // Each keystroke updates the service's brief, which later shows trimmed as the initial prompt.
    connect(m_requestEditor, &BorderedTextEditor::textEdited, this,
            [this](const QString& text) { m_service.setBrief(text); });
    return step;
}

QWidget* SkillCreationView::makeDraftStep() {
    // The draft can be taller than the window, with a long request or many suggested files.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("draftStep"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Backgrounds are not filled, so the window's own background shows through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    auto* step = new QWidget;
    step->setAutoFillBackground(false);
    auto* layout = Layout::row(Spacing::xl, step);

    auto* draft = Layout::column(Spacing::l);
    draft->addWidget(new SectionHeading(SectionHeading::Size::large,
                                        QStringLiteral("Refine skill before saving"), QString(),
                                        step));
    m_nameField = new SkillCreationOutlinedField(QStringLiteral("Name"), step);
    m_nameField->setObjectName(QStringLiteral("nameField"));
    m_nameField->setFixedWidth(kCompactFieldWidth);
    draft->addWidget(m_nameField, 0, Qt::AlignLeft);
    m_descriptionField = new SkillCreationOutlinedField(QStringLiteral("Description"), step);
    m_descriptionField->setObjectName(QStringLiteral("descriptionField"));
    draft->addWidget(m_descriptionField);
    auto* instructions = Layout::column(Spacing::s);
    instructions->addWidget(new SkillCreationFieldLabel(QStringLiteral("Instructions"), step));
    // Minimum and maximum are both 216, so the instructions editor keeps one height and long text
    // scrolls inside it.
    m_instructionsEditor = outlinedEditor(QString(), kBodyEditorHeight, kBodyEditorHeight,
                                          Theme::monospacedFont(Theme::TextStyle::body), step);
    m_instructionsEditor->setObjectName(QStringLiteral("instructionsEditor"));
    instructions->addWidget(m_instructionsEditor);
    draft->addLayout(instructions);
    draft->addStretch(1);
    layout->addLayout(draft, 1);

    layout->addWidget(new SeparatorLine(Qt::Vertical, step));

    auto* supporting = new QWidget(step);
    supporting->setObjectName(QStringLiteral("supportingColumn"));
    supporting->setFixedWidth(kSupportingColumnWidth);
    auto* supportingLayout = Layout::column(Spacing::xl, supporting);
    auto* prompts = Layout::column(Spacing::l);
    prompts->addWidget(new SkillCreationFieldLabel(QStringLiteral("Initial prompt"), supporting));
    m_initialPrompt = new DataLabel(supporting);
    m_initialPrompt->setObjectName(QStringLiteral("initialPrompt"));
    m_initialPrompt->setWordWrap(true);
    // Selectable, so the request can be copied while it is no longer editable.
    m_initialPrompt->setSelectable(true);
    prompts->addWidget(m_initialPrompt);
    auto* refine = Layout::column(Spacing::m);
    refine->addWidget(new SkillCreationFieldLabel(QStringLiteral("Refine prompt"), supporting));
    m_refineEditor =
        outlinedEditor(QStringLiteral("Add an optional follow-up tweak or clarification."),
                       kRefinementPromptHeight, kRefinementPromptHeight,
                       Theme::font(Theme::TextStyle::body), supporting);
    m_refineEditor->setObjectName(QStringLiteral("refineEditor"));
    refine->addWidget(m_refineEditor);
    auto* refineRow = Layout::row(Spacing::s);
    refineRow->addStretch(1);
    m_refineSpinner = new BusyIndicator(16, supporting);
    m_refineSpinner->setObjectName(QStringLiteral("refineSpinner"));
    refineRow->addWidget(m_refineSpinner);
    m_refine = actionButton(QStringLiteral("Refine"), QStringLiteral("refineButton"),
                            ButtonRole::standard, supporting);
    refineRow->addWidget(m_refine);
    refine->addLayout(refineRow);
    prompts->addLayout(refine);
    supportingLayout->addLayout(prompts);

    // The first layout item is the label; refreshSupportingFiles keeps that item and rebuilds
    // everything after it.
    m_supportingFiles = new QWidget(supporting);
    m_supportingFiles->setObjectName(QStringLiteral("suggestedSupportingFiles"));
    m_supportingFileRows = Layout::column(Spacing::m, m_supportingFiles);
    m_supportingFileRows->addWidget(new SkillCreationFieldLabel(
        QStringLiteral("Suggested Supporting Files"), m_supportingFiles));
    supportingLayout->addWidget(m_supportingFiles);
    supportingLayout->addStretch(1);
    layout->addWidget(supporting);
    scroll->setWidget(step);

    connect(m_nameField, &SkillCreationOutlinedField::textEdited, this,
            [this](const QString& text) { m_service.setDraftName(text); });
    connect(m_descriptionField, &SkillCreationOutlinedField::textEdited, this,
            [this](const QString& text) { m_service.setDraftDescription(text); });
    connect(m_instructionsEditor, &BorderedTextEditor::textEdited, this,
            [this](const QString& text) { m_service.setDraftBody(text); });
    // The refine prompt lives only in this window, not in the service, until Refine sends it.
    connect(m_refineEditor, &BorderedTextEditor::textEdited, this,
            [this](const QString& text) { m_refinementPrompt = text; });
    connect(m_refine, &QPushButton::clicked, this, &SkillCreationView::refineDraft);
    return scroll;
}

QWidget* SkillCreationView::makeActionBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("creationActions"));
    auto* layout = Layout::column(Spacing::m, bar);
    layout->addWidget(new SeparatorLine(Qt::Horizontal, bar));
    auto* row = Layout::row(Spacing::m);
    // Shown only while saving, as set in refreshFromService.
    m_savingNote = new DataLabel(
        QStringLiteral("Saving the skill. Cancel is available again if the save fails."), bar);
    m_savingNote->setObjectName(QStringLiteral("savingNote"));
    m_savingNote->setFont(Theme::font(Theme::TextStyle::callout));
    setTextTone(m_savingNote, TextTone::secondary);
    // A narrow bar cuts the note at its end rather than pushing out the buttons.
    m_savingNote->setElideMode(Qt::ElideRight);
    row->addWidget(m_savingNote);
    row->addStretch(1);
    m_actionSpinner = new BusyIndicator(16, bar);
    m_actionSpinner->setObjectName(QStringLiteral("actionSpinner"));
    row->addWidget(m_actionSpinner);
    m_cancel = actionButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"),
                            ButtonRole::standard, bar);
    row->addWidget(m_cancel);
    // Created with no text; refreshFromService gives it "Draft Skill" or "Drafting...".
    m_draft =
        actionButton(QString(), QStringLiteral("draftSkillButton"), ButtonRole::prominent, bar);
    row->addWidget(m_draft);
    m_save = actionButton(QStringLiteral("Save Skill"), QStringLiteral("saveSkillButton"),
                          ButtonRole::prominent, bar);
    row->addWidget(m_save);
    layout->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, &SkillCreationView::cancel);
    connect(m_draft, &QPushButton::clicked, this, &SkillCreationView::generateDraft);
    connect(m_save, &QPushButton::clicked, this, &SkillCreationView::saveDraft);
    return bar;
}

std::optional<SkillCreationView::Status> SkillCreationView::generationStatus() const {
    // An error takes precedence. With both an error and a missing sign-in, the banner shows the
    // red error with the service's message.
    if (const std::optional<QString>& error = m_service.lastErrorMessage()) {
        return Status{QStringLiteral("Generation unavailable"), *error,
                      QStringLiteral("exclamationmark.triangle.fill"), Theme::NamedColor::red};
    }
    // Without an error, a required sign-in with no account yet shows the orange setup notice. With
    // neither condition, no banner shows.
    if (m_service.requiresOpenAIAuth() && !m_service.account()) {
        return Status{QStringLiteral("Generation unavailable"),
                      QStringLiteral("Skill generation will become available once setup is "
                                     "complete."),
                      QStringLiteral("info.circle.fill"), Theme::NamedColor::orange};
    }
    return std::nullopt;
}

QList<ExistingSkillSummary> SkillCreationView::existingSkills() const {
    QList<ExistingSkillSummary> skills;
    // One summary per catalog entry, in catalog order, with its display name and summary. Both
    // drafting paths send this list.
    for (const CatalogEntry& entry : m_catalog.catalogEntries())
        skills.append({entry.displayName(), entry.summary()});
    return skills;
}

void SkillCreationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show checks availability; later shows of the same view start no new check.
    if (!m_startedAvailabilityCheck) {
        m_startedAvailabilityCheck = true;
        checkAvailability();
    }
}

void SkillCreationView::checkAvailability() {
    setCheckingAvailability(true);
    // The coroutine lambda is called at once and gets the view and service as parameters.
    // Parameters are stored in the coroutine frame, while captures would die with the temporary
    // lambda at the first suspension. The view is held weakly, so a view destroyed meanwhile is
    // left alone.
    runModelTask(m_model,
                 [](QPointer<SkillCreationView> view,
                    QPointer<SkillDraftingService> service) -> QCoro::Task<> {
                     co_await service->refreshState();
                     if (view)
                         view->setCheckingAvailability(false);
                 }(this, &m_service));
}

void SkillCreationView::setCheckingAvailability(bool checking) {
    m_isCheckingAvailability = checking;
    m_phases->setCurrentIndex(checking ? 0 : 1);
    // Focus goes to the request editor only in the first step; with a draft present, focus is left
    // alone.
    if (!checking && !m_service.hasGeneratedDraft())
        m_requestEditor->editor()->setFocus();
}

void SkillCreationView::setRefinementPrompt(const QString& prompt) {
    m_refinementPrompt = prompt;
    // Sets both the stored prompt and the editor, because refineDraft reads the stored copy, not
    // the editor.
    m_refineEditor->setText(prompt);
}

void SkillCreationView::setSaving(bool saving) {
    m_isSaving = saving;
    // Refreshes at once, so the controls lock before the save's first suspension.
    refreshFromService();
}

void SkillCreationView::generateDraft() {
    // Same path as refining, but sends no refinement.
    runModelTask(m_model, runGeneration(this, &m_service, existingSkills(), std::nullopt,
                                        [this] { setRefinementPrompt(QString()); }));
}

void SkillCreationView::refineDraft() {
    // Example: "  shorter  \n" is sent as "shorter". A prompt of only white space sends no
    // refinement, so Refine then drafts again from the brief alone.
    const QString refinement = trimmedWhitespaceAndNewlines(m_refinementPrompt);
    runModelTask(m_model,
                 runGeneration(this, &m_service, existingSkills(),
                               refinement.isEmpty() ? std::nullopt : std::optional(refinement),
                               [this] { setRefinementPrompt(QString()); }));
}

void SkillCreationView::saveDraft() {
    const std::optional<SkillEditorDraft> draft = m_service.currentDraft();
    // Nothing happens without a draft or while a save runs, so pressing Ctrl+S twice starts only
    // one save.
    if (!draft || m_isSaving)
        return;
    setSaving(true);
    // Stays false unless the save coroutine writes its result, so the completion then treats the
    // save as not done.
    auto created = std::make_shared<bool>(false);
    // The session is copied now. The completion runs with this view as its context and compares
    // that copy with the session current at that time.
    runModelTask(m_model, runSave(&m_editor, *draft, created), this,
                 [this, session = m_session, created] { finishSaving(session, *created); });
}

void SkillCreationView::finishSaving(quint64 session, bool created) {
    // The window this save began in was closed meanwhile; the one shown now is another's.
    if (session != m_session)
        return;
    // Saving is cleared even when the save failed, so Cancel and Save work again, as the saving
    // note says.
    setSaving(false);
    if (!created)
        return;
    // resetForm advances the session and empties the draft before the window is asked to close and
    // the skills destination is selected.
    resetForm();
    m_model.setSelectedSidebarDestination(SidebarDestination::skills);
    m_model.setShowingSkillCreationModal(false);
    Q_EMIT dismissRequested();
}

void SkillCreationView::cancel() {
    // The save writes the draft the user asked it to; dropping that draft meanwhile would
    // either lose it or create a skill the user discarded.
    if (m_isSaving)
        return;
    // A generated draft needs a confirmation before it is dropped; in the request step, Cancel
    // discards and closes at once.
    if (m_service.hasGeneratedDraft())
        showDiscardConfirmation();
    else
        discardAndClose();
}

void SkillCreationView::showDiscardConfirmation() {
    // At most one confirmation is open; a second Cancel while it shows does nothing.
    if (m_discardConfirmation)
        return;
    auto* box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("discardDraftConfirmation"));
    // Plain text format, so the message text is never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Discard skill draft?"));
    box->setText(QStringLiteral("Discard skill draft?"));
    box->setInformativeText(
        QStringLiteral("Your generated skill draft will be removed from the create window."));
    QPushButton* discard =
        box->addButton(QStringLiteral("Discard Draft"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardDraftButton"));
    setButtonRole(discard, ButtonRole::destructive);
    QPushButton* keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepEditingButton"));
    // Keep Editing is both the default and the escape button, so Return or Escape keeps the draft.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // Window-modal and opened with open(), which returns at once; the choice arrives through
    // finished.
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box] {
        // Deletion is deferred, so the box can still be read below while it is delivering this
        // signal.
        box->deleteLater();
        const bool discarding =
            box->clickedButton() && box->clickedButton()->objectName() == u"discardDraftButton";
        // Clears the pointer only if it still points to this box.
        if (m_discardConfirmation == box)
            m_discardConfirmation = nullptr;
        if (discarding)
            discardAndClose();
    });
    m_discardConfirmation = box;
    box->open();
}

void SkillCreationView::discardAndClose() {
    resetForm();
    m_model.setShowingSkillCreationModal(false);
    Q_EMIT dismissRequested();
}

void SkillCreationView::resetForm() {
    // A new session makes any save still running report into nothing, since finishSaving drops a
    // mismatched session.
    ++m_session;
    // Any confirmation still open is closed, with no button clicked.
    if (m_discardConfirmation)
        m_discardConfirmation->done(0);
    setRefinementPrompt(QString());
    m_service.resetDraft(true);
    // Clears saving last and refreshes, so the window shows the emptied draft with its controls
    // unlocked.
    setSaving(false);
}

void SkillCreationView::refreshFromService() {
    const SkillDraftingService& service = m_service;
    const bool hasDraft = service.hasGeneratedDraft();
    // "(Step 1)" without a draft, "(Step 2)" with one.
    m_stepLabel->setText(hasDraft ? QStringLiteral("(Step 2)") : QStringLiteral("(Step 1)"));

    const std::optional<Status> status = generationStatus();
    // The banner is hidden when no status applies, and its texts are set only when one does.
    m_statusBanner->setVisible(status.has_value());
    if (status) {
        m_statusSymbol->setSymbol(status->systemImage);
        m_statusSymbol->setTint(status->color);
        m_statusTitle->setText(status->title);
        m_statusMessage->setText(status->message);
    }

    m_steps->setCurrentWidget(hasDraft ? m_draftStep : m_requestStep);
    m_requestEditor->setText(service.brief());
    m_nameField->setText(service.draftName());
    m_descriptionField->setText(service.draftDescription());
    m_instructionsEditor->setText(service.draftBody());
    // The initial prompt shows the brief trimmed of leading and trailing white space and line
    // breaks.
    m_initialPrompt->setText(trimmedWhitespaceAndNewlines(service.brief()));
    refreshSupportingFiles();

    const bool generating = service.isGenerating();
    // A draft's answer replaces these texts and empties the refine prompt, and a save writes
    // them as they were when it was asked for: meanwhile they take no typing, which would be
    // lost, yet stay readable and selectable. The request is the one the draft was asked from,
    // shown with it as its initial prompt, so it keeps still too.
    const bool fixed = generating || m_isSaving;
    m_nameField->lineEdit()->setReadOnly(fixed);
    m_descriptionField->lineEdit()->setReadOnly(fixed);
    for (QPlainTextEdit* editor :
         {m_requestEditor->editor(), m_instructionsEditor->editor(), m_refineEditor->editor()}) {
        if (editor->isReadOnly() != fixed)
            editor->setReadOnly(fixed);
    }
    m_draft->setText(generating ? QStringLiteral("Drafting...") : QStringLiteral("Draft Skill"));
    // Enabled only when the service reports it can generate; once a draft exists the button is
    // hidden.
    m_draft->setEnabled(service.canGenerate());
    m_draft->setVisible(!hasDraft);
    m_refine->setText(generating ? QStringLiteral("Refining...") : QStringLiteral("Refine"));
    // Refine also waits for a running save to end, since a refined draft would replace the text
    // being saved.
    m_refine->setEnabled(service.canGenerate() && !m_isSaving);
    m_save->setText(m_isSaving ? QStringLiteral("Saving...") : QStringLiteral("Save Skill"));
    // Save is enabled only when the service can save and no save is already running.
    m_save->setEnabled(service.canSave() && !m_isSaving);
    m_save->setVisible(hasDraft);
    m_cancel->setEnabled(!m_isSaving);
    m_savingNote->setVisible(m_isSaving);
    // One spinner serves both drafting and saving; the refine spinner shows only for drafting in
    // the second step, which is a refinement.
    m_actionSpinner->setVisible(generating || m_isSaving);
    m_refineSpinner->setVisible(generating && hasDraft);
}

void SkillCreationView::refreshSupportingFiles() {
    const QList<SuggestedSkillSupportingFile>& files = m_service.suggestedSupportingFiles();
    // Visibility is set before the early return, so an empty list hides the column even when it
    // has not changed.
    m_supportingFiles->setVisible(!files.isEmpty());
    // An unchanged list keeps the current rows, so refreshes from unrelated signals do not rebuild
    // them.
    if (files == m_shownSupportingFiles)
        return;
    m_shownSupportingFiles = files;
    // The label stays; the rows are made again for the new draft.
    while (m_supportingFileRows->count() > 1) {
        QLayoutItem* item = m_supportingFileRows->takeAt(1);
        // Every item after the label is a row widget, deleted together with its layout item.
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        const SuggestedSkillSupportingFile& file = files[i];
        auto* row = new QWidget(m_supportingFiles);
        row->setObjectName(QStringLiteral("supportingFileRow"));
        // Each row carries its file's id as the "fileID" property.
        row->setProperty("fileID", file.id());
        auto* rowLayout =
            Layout::column(Spacing::s, row, Spacing::around(Spacing::none, Spacing::xxs));
        auto* heading = Layout::row(Spacing::s);
        auto* path = new DataLabel(file.path, row);
        path->setObjectName(QStringLiteral("supportingFilePath"));
        path->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
        // Middle elision keeps the start of the path and the file name at its end.
        path->setElideMode(Qt::ElideMiddle);
        heading->addWidget(path, 1);
        heading->addSpacing(Spacing::s);
        auto* kind = new DataLabel(kindLabel(file.kind), row);
        kind->setObjectName(QStringLiteral("supportingFileKind"));
        kind->setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
        setTextTone(kind, TextTone::secondary);
        heading->addWidget(kind);
        rowLayout->addLayout(heading);
        auto* purpose = new DataLabel(file.purpose, row);
        purpose->setObjectName(QStringLiteral("supportingFilePurpose"));
        purpose->setFont(Theme::font(Theme::TextStyle::caption));
        setTextTone(purpose, TextTone::secondary);
        purpose->setWordWrap(true);
        rowLayout->addWidget(purpose);
        // Each row but the last ends with a separator line. Example: three files give two
        // separators.
        if (i < files.size() - 1)
            rowLayout->addWidget(new SeparatorLine(Qt::Horizontal, row));
        m_supportingFileRows->addWidget(row);
    }
}
