/*
 * Leads a new user through three steps on a centred card, then runs the setup with the answers.
 * The step index, the week start and the chosen ids live in the overlay; step widgets are built
 * afresh for each visit and signal choices back. Moving between steps changes m_currentStep and
 * calls showStep(), which swaps the step, the focus and the progress bars together. Going on from
 * the last step starts completeOnboarding(), a coroutine that ends in the completion callback or,
 * on an error, makes the guide usable again.
 */
#include "onboarding_overlay.h"

#include <app/onboarding/first_run_setup.h>
#include <app/onboarding/onboarding_steps.h>
#include <app/onboarding/onboarding_style.h>
#include <app/ui/cross_fade_switcher.h>
#include <app/ui/modal_focus.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/errors.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using Style = OnboardingStyle;

namespace {

// Three equal bars; those up to the current step are in the primary colour.
class StepProgress : public QWidget {
public:
    // Keeps a reference, not a copy, so a plain update() is enough to show a new step. The int
    // must outlive the bars; a temporary would dangle.
    explicit StepProgress(const int& step)
        : m_step(step) {
        setFixedHeight(Style::barHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The gaps come off first: a width of 364 gives (364 - 16) / 3 = 116 per bar, with bars at
        // 0, 124 and 248.
        const qreal barWidth = (width() - Style::barGap * (Style::steps - 1)) / qreal(Style::steps);
        for (int i = 0; i < Style::steps; ++i) {
            painter.setBrush(QColor::fromRgba(
                i <= m_step ? Theme::palette().primary : Theme::palette().surfaceContainerHighest));
            painter.drawRoundedRect(
                QRectF(i * (barWidth + Style::barGap), 0, barWidth, Style::barHeight), 2, 2);
        }
    }

private:
    const int& m_step;
};

} // namespace

OnboardingOverlay::OnboardingOverlay(StoreScope& stores, std::function<void()> onComplete,
                                     QWidget* parent)
    : QWidget(parent)
    , m_setup(new FirstRunSetup(stores, this))
    , m_onComplete(std::move(onComplete)) {
    setObjectName(QStringLiteral("OnboardingOverlay"));
    // Never a Tab stop itself: given the focus, it passes it on to the step's first control.
    setFocusPolicy(Qt::ClickFocus);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("OnboardingCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps this background and radius off the card's children.
    m_card->setStyleSheet(QStringLiteral("#OnboardingCard { background: %1; border-radius: 20px; }")
                              .arg(StyleSheet::color(Theme::palette().surface)));
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(Style::cardPadding, Style::cardPadding, Style::cardPadding,
                               Style::cardPadding);
    column->setSpacing(24);
    m_progress = new StepProgress(m_currentStep);
    column->addWidget(m_progress);
    m_steps = new CrossFadeSwitcher(Style::stepFadeMs, CrossFadeSwitcher::Sizing::FillChildren);
    column->addWidget(m_steps, 1);
    // Comes last because it uses the card, the bars and the switcher.
    showStep();
}

void OnboardingOverlay::nextStep() {
    // 2 is the last step index; it has to agree with Style::steps and the cases in buildStep().
    if (m_currentStep >= 2) {
        // The returned task is dropped: a QCoro task starts at once and runs on without its
        // handle.
        completeOnboarding();
        return;
    }
    ++m_currentStep;
    showStep();
}

void OnboardingOverlay::previousStep() {
    if (m_currentStep <= 0)
        return;
    --m_currentStep;
    showStep();
}

void OnboardingOverlay::setWeekStartsOnMonday(bool monday) {
    m_weekStartsOnMonday = monday;
    if (m_weekStartStep)
        m_weekStartStep->setWeekStartsOnMonday(monday);
}

void OnboardingOverlay::toggleTemplate(const QString& templateId) {
    // removeOne() reports whether the id was there, so one call both tests and removes. Toggling
    // "work" in [work, travel] leaves [travel]; toggling it again gives [travel, work].
    if (!m_selectedTemplateIds.removeOne(templateId))
        m_selectedTemplateIds.append(templateId);
    refreshCalendarsStep();
}

void OnboardingOverlay::showStep() {
    // Cleared before buildStep() sets the one that applies, so later state changes do not reach a
    // step that is fading out.
    m_weekStartStep = nullptr;
    m_calendarsStep = nullptr;
    // The new step is shown and usable at once while the old one fades out.
    m_steps->setCurrent(buildStep(), isVisible());
    // The keyboard follows to the new step: the old one's controls fade out.
    if (isAncestorOf(QApplication::focusWidget()))
        ModalFocus::moveWithin(m_steps->current(), true);
    m_progress->update();
    placeCard();
}

QWidget* OnboardingOverlay::buildStep() {
    switch (m_currentStep) {
    case 0: {
        auto* welcome = new WelcomeStep;
        connect(welcome, &WelcomeStep::started, this, &OnboardingOverlay::nextStep);
        return welcome;
    }
    case 1: {
        auto* weekStart = new WeekStartStep(m_weekStartsOnMonday);
        connect(weekStart, &WeekStartStep::weekStartChosen, this,
                &OnboardingOverlay::setWeekStartsOnMonday);
        connect(weekStart, &WeekStartStep::back, this, &OnboardingOverlay::previousStep);
        connect(weekStart, &WeekStartStep::next, this, &OnboardingOverlay::nextStep);
        m_weekStartStep = weekStart;
        return weekStart;
    }
    default: {
        auto* calendars = new CalendarsStep;
        connect(calendars, &CalendarsStep::templateToggled, this,
                &OnboardingOverlay::toggleTemplate);
        connect(calendars, &CalendarsStep::back, this, &OnboardingOverlay::previousStep);
        connect(calendars, &CalendarsStep::create, this, &OnboardingOverlay::nextStep);
        m_calendarsStep = calendars;
        // Needs m_calendarsStep set first, as it works through that pointer. It restores the chips
        // when the user returns to this step.
        refreshCalendarsStep();
        return calendars;
    }
    }
}

void OnboardingOverlay::refreshCalendarsStep() {
    if (m_calendarsStep)
        m_calendarsStep->setState(m_selectedTemplateIds, m_isCreating);
}

QCoro::Task<> OnboardingOverlay::completeOnboarding() {
    // Stops a second run while one is under way. The flag is reset only on failure, so after a
    // success further calls do nothing.
    if (m_isCreating)
        co_return;
    m_isCreating = true;
    refreshCalendarsStep();
    // The overlay may be destroyed while the coroutine is suspended, so self is checked after the
    // await before any member is touched.
    QPointer self(this);
    try {
        auto setup = m_setup->run(m_weekStartsOnMonday, m_selectedTemplateIds);
        co_await setup;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_isCreating = false;
        refreshCalendarsStep();
        showErrorSnackBar(this, QStringLiteral("Setup failed: ") + errorText(e) +
                                    QStringLiteral(". Please try again."));
        co_return;
    }
    if (self)
        m_onComplete();
}

void OnboardingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(Theme::palette().guideScrim));
}

void OnboardingOverlay::resizeEvent(QResizeEvent*) {
    placeCard();
}

void OnboardingOverlay::placeCard() {
    // A 400 by 300 window gives a card of 352 by 252; below 48 pixels the size would be negative
    // and is cut to 0 further down.
    const int width = qMin(Style::cardMaxWidth, this->width() - 2 * Style::windowMargin);
    const int height = qMin(Style::cardMaxHeight, this->height() - 2 * Style::windowMargin);
    QRect card(0, 0, qMax(0, width), qMax(0, height));
    card.moveCenter(rect().center());
    m_card->setGeometry(card);
}

// Nothing beneath the overlay may react while it is shown: it swallows keys and clicks.
void OnboardingOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void OnboardingOverlay::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    ModalFocus::moveWithin(m_steps->current(), true);
}

bool OnboardingOverlay::focusNextPrevChild(bool next) {
    // Child widgets hand Tab up to their parent by default, so this also catches Tab pressed on a
    // control in the card.
    return ModalFocus::moveWithin(this, next);
}

void OnboardingOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
