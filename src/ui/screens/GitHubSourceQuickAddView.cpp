/*
 * Defines the popover with a URL field and Save that adds a GitHub source, and the button that
 * opens it. submit fixes the trimmed URL, sets m_isSaving and runs addSource as a model task.
 * finishSaving then either closes the popover or keeps it open with the model's error copied into
 * m_shownError. That error is cleared when the model's message changes or the popover hides, and
 * each hide emits dismissed, which lets the button open the popover again.
 */
#include "ui/screens/GitHubSourceQuickAddView.h"

#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// The field and the error label are kWidth - 2 * kPadding wide, which is 360 minus both side
// paddings.
constexpr int kWidth = 360;
constexpr int kPadding = Spacing::l;
// The arrow is 8 pixels tall and 18 wide at its base, and the body begins 8 pixels below the top
// edge.
constexpr int kArrowHeight = 8;
constexpr int kArrowHalfWidth = 9;

// The task itself returns nothing, so the outcome goes out through a shared bool that the
// completion callback reads after the coroutine ends. The empty name leaves naming to the model;
// the branch is "main" with manual approval.
QCoro::Task<> addSource(GitHubSources& gitHub, QString url, std::shared_ptr<bool> added) {
    *added = co_await gitHub.addGitHubSource(QString(), std::move(url), QStringLiteral("main"),
                                             GitRepositorySyncPolicy::manualApproval);
}

} // namespace

GitHubSourceQuickAddPopover::GitHubSourceQuickAddPopover(AppModel& model, GitHubSources& gitHub,
                                                         QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_model(model)
    , m_gitHub(gitHub)
    , m_field(new QLineEdit(this))
    , m_error(makeTextLabel(Theme::TextStyle::caption, TextTone::red, this))
    , m_save(new QPushButton(this)) {
    setObjectName(QStringLiteral("gitHubSourceQuickAddPopover"));
    // The background stays see-through around the rounded body and beside the arrow, since
    // paintEvent fills only that shape.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    // The arrow at the top takes its own height above the padding.
    layout->setContentsMargins(kPadding, kPadding + kArrowHeight, kPadding, kPadding);
    layout->setSpacing(Spacing::m);
    // With SetFixedSize the frame takes its layout's size, so showing or hiding the error line
    // resizes the popover.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* title = new DataLabel(QStringLiteral("Add GitHub source"), this);
    title->setObjectName(QStringLiteral("quickAddTitle"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    layout->addWidget(title);
    m_field->setObjectName(QStringLiteral("quickAddURLField"));
    m_field->setPlaceholderText(QStringLiteral("GitHub repo or tree URL"));
    m_field->setFixedWidth(kWidth - 2 * kPadding);
    layout->addWidget(m_field);
    m_error->setObjectName(QStringLiteral("quickAddError"));
    m_error->setFixedWidth(kWidth - 2 * kPadding);
    m_error->hide();
    layout->addWidget(m_error);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_save->setObjectName(QStringLiteral("quickAddSaveButton"));
    m_save->setDefault(true);
    actions->addWidget(m_save);
    layout->addLayout(actions);

    connect(m_field, &QLineEdit::textChanged, this,
            &GitHubSourceQuickAddPopover::refreshSaveButton);
    connect(m_field, &QLineEdit::returnPressed, this, &GitHubSourceQuickAddPopover::submit);
    connect(m_save, &QPushButton::clicked, this, &GitHubSourceQuickAddPopover::submit);
    // The next add clears the model's error as it starts, and the message goes with it.
    connect(&m_model, &AppModel::errorMessageChanged, this, [this] {
        // The shown error is dropped only when the model's message differs from it, for example
        // when the next add clears the message to nullopt; an identical message keeps it.
        if (m_shownError && m_model.errorMessage() != m_shownError) {
            m_shownError.reset();
            refreshError();
        }
    });
    refreshSaveButton();
}

QString GitHubSourceQuickAddPopover::trimmedURL() const {
    return m_field->text().trimmed();
}

void GitHubSourceQuickAddPopover::submit() {
    // What is sent is fixed here; typing on while it saves changes nothing of it.
    const QString url = trimmedURL();
    // A blank URL or a running add leaves everything as it is; refreshSaveButton also disables
    // Save in both cases.
    if (url.isEmpty() || m_isSaving)
        return;
    m_isSaving = true;
    refreshSaveButton();
    // Starts false, so an add that ends without setting it counts as refused.
    auto added = std::make_shared<bool>(false);
    runModelTask(m_model, addSource(m_gitHub, url, added), this,
                 [this, added] { finishSaving(*added); });
}

void GitHubSourceQuickAddPopover::finishSaving(bool added) {
    m_isSaving = false;
    // On success the field is cleared and the popover closes. A refusal that arrives after the
    // popover has closed sets no m_shownError and leaves the model's error alone.
    if (added) {
        m_field->clear();
        hide();
    } else if (isVisible()) {
        m_shownError = m_model.errorMessage();
        refreshError();
    }
    // Runs last so the button reads "Save" again and its enabled state follows the field, which is
    // disabled after a successful clear.
    refreshSaveButton();
}

void GitHubSourceQuickAddPopover::refreshError() {
    m_error->setText(m_shownError.value_or(QString()));
    m_error->setVisible(m_shownError.has_value());
}

void GitHubSourceQuickAddPopover::refreshSaveButton() {
    m_save->setText(m_isSaving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    // While saving the button is disabled; otherwise it is enabled only for a non-blank trimmed
    // URL, so a field holding only spaces keeps it disabled.
    m_save->setEnabled(!m_isSaving && !trimmedURL().isEmpty());
}

void GitHubSourceQuickAddPopover::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
}

void GitHubSourceQuickAddPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // The user has read the error; no alert is to repeat it.
    if (const std::optional<QString> shown = std::exchange(m_shownError, std::nullopt)) {
        refreshError();
        if (m_model.errorMessage() == shown)
            m_model.setErrorMessage(std::nullopt);
    }
    // Emitted on every hide, after a successful add as well as after an outside click, which
    // resets the button's flag.
    Q_EMIT dismissed();
}

void GitHubSourceQuickAddPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres; the body starts kArrowHeight
    // below the top, leaving that band for the arrow.
    const QRectF body = QRectF(rect()).adjusted(0.5, kArrowHeight + 0.5, -0.5, -0.5);
    const qreal middle = body.center().x();
    QPainterPath shape;
    shape.addRoundedRect(body, Radius::small, Radius::small);
    QPainterPath arrow;
    // The base sits one pixel inside the body so the union has no gap, and the tip is at y 0.5 in
    // the horizontal middle. At width 360 the middle is 180, so the base runs from 171 to 189.
    arrow.moveTo(middle - kArrowHalfWidth, body.top() + 1);
    arrow.lineTo(middle, 0.5);
    arrow.lineTo(middle + kArrowHalfWidth, body.top() + 1);
    arrow.closeSubpath();
    // Merging the two shapes into one outline keeps the stroke from drawing a line across the base
    // of the arrow.
    shape = shape.united(arrow);
    painter.fillPath(shape, Theme::color(Theme::ColorRole::controlBackground, palette()));
    painter.setPen(QPen(Theme::color(Theme::ColorRole::separator, palette()), 1));
    painter.drawPath(shape);
}

GitHubSourceQuickAddButton::GitHubSourceQuickAddButton(AppModel& model, GitHubSources& gitHub,
                                                       Style style, QWidget* parent)
    : QPushButton(QStringLiteral("Add GitHub source"), parent)
    , m_style(style)
    , m_popover(new GitHubSourceQuickAddPopover(model, gitHub, this)) {
    setObjectName(QStringLiteral("gitHubSourceQuickAddButton"));
    setFont(Theme::font(Theme::TextStyle::body));
    // The large control: more room around the text than a button in a card.
    setMinimumSize(sizeHint() + QSize(16, 6));
    connect(this, &QPushButton::clicked, this, &GitHubSourceQuickAddButton::presentPopover);
    connect(m_popover, &GitHubSourceQuickAddPopover::dismissed, this,
            [this] { m_isPresentingPopover = false; });
}

void GitHubSourceQuickAddButton::presentPopover() {
    // A second click while it shows changes nothing.
    if (m_isPresentingPopover)
        return;
    m_isPresentingPopover = true;
    // Sizing comes first so that width() below is the final width used to centre the popover.
    m_popover->adjustSize();
    // Centred under the button, the arrow pointing at it.
    m_popover->move(mapToGlobal(QPoint(width() / 2 - m_popover->width() / 2, height() + 2)));
    m_popover->show();
}
