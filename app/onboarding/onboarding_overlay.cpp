#include "onboarding_overlay.h"

#include <app/ui/busy_spinner.h>
#include <app/ui/cross_fade_switcher.h>
#include <app/ui/modal_focus.h>
#include "onboarding_choices.h"

#include <app/providers/store_scope.h>
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/services/auth_service.h>
#include <app/services/plugin_registry.h>
#include <app/services/preference_store.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/snackbar_helper.h>
#include <app/utils/theme.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A button reads "&" as the mark of a shortcut letter: "&&" shows one.
QString createButtonText() {
    return QStringLiteral("Create && Start");
}

struct Style {
    static constexpr QRgb scrim = 0xD9000000; // black at 85%
    static constexpr int cardMaxWidth = 420;
    static constexpr int cardMaxHeight = 420;
    static constexpr int windowMargin = 24;
    static constexpr int cardRadius = 20;
    static constexpr int cardPadding = 28;
    static constexpr int barHeight = 4;
    static constexpr int barGap = 8;
    static constexpr int stepFadeMs = 200;
    static constexpr int buttonRadius = 10;
    static constexpr int chipSpacing = 10;
    static constexpr int steps = 3;
};

enum FeatureIcon { MonthGrid, PointingHand, Palette };

std::optional<QString> currentUserId(PluginRegistry& registry) {
    auto* auth = registry.get<AuthService>(PluginRegistry::AuthName);
    const auto user = auth ? auth->currentUser() : std::nullopt;
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QRgb color,
              Qt::Alignment alignment = Qt::AlignCenter) {
    auto* l = new QLabel(text);
    l->setFont(Theme::font(pixelSize, weight));
    l->setAlignment(alignment);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    l->setPalette(p);
    return l;
}

// Three equal bars; those up to the current step are in the primary colour.
class StepProgress : public QWidget {
public:
    explicit StepProgress(const int& step)
        : m_step(step) {
        setFixedHeight(Style::barHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal barWidth = (width() - Style::barGap * (Style::steps - 1)) / qreal(Style::steps);
        for (int i = 0; i < Style::steps; ++i) {
            painter.setBrush(
                QColor::fromRgba(i <= m_step ? Theme::primary : Theme::surfaceContainerHighest));
            painter.drawRoundedRect(
                QRectF(i * (barWidth + Style::barGap), 0, barWidth, Style::barHeight), 2, 2);
        }
    }

private:
    const int& m_step;
};

// A 20-pixel line icon in the primary colour.
class FeatureIconView : public QWidget {
public:
    explicit FeatureIconView(int icon)
        : m_icon(icon) {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = QColor::fromRgba(Theme::primary);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        switch (m_icon) {
        case MonthGrid:
            painter.drawRoundedRect(QRectF(2.5, 3.5, 15, 14), 2, 2);
            painter.drawLine(QPointF(2.5, 7.5), QPointF(17.5, 7.5));
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    painter.drawEllipse(QPointF(6 + c * 4, 11 + r * 3.5), 1.1, 1.1);
            break;
        case PointingHand: {
            QPainterPath hand;
            hand.moveTo(8, 17.5);
            hand.lineTo(5, 12.5);
            hand.quadTo(4.2, 10.8, 6, 11);
            hand.lineTo(7.5, 12.5);
            hand.lineTo(7.5, 3.5);
            hand.quadTo(9, 2, 10.5, 3.5);
            hand.lineTo(10.5, 9);
            hand.lineTo(15, 10);
            hand.quadTo(16.8, 10.5, 16.5, 12.5);
            hand.lineTo(15.5, 17.5);
            hand.closeSubpath();
            painter.drawPath(hand);
            break;
        }
        case Palette: {
            QPainterPath palette;
            palette.moveTo(10, 2.5);
            palette.cubicTo(4.5, 2.5, 2.5, 6.5, 2.5, 10);
            palette.cubicTo(2.5, 14.5, 6, 17.5, 10, 17.5);
            palette.cubicTo(11.5, 17.5, 12, 16.5, 11.2, 15.2);
            palette.cubicTo(10.4, 13.8, 11.5, 12.5, 13, 12.5);
            palette.lineTo(14.5, 12.5);
            palette.cubicTo(16.5, 12.5, 17.5, 11, 17.5, 9.5);
            palette.cubicTo(17.5, 5.5, 14, 2.5, 10, 2.5);
            painter.drawPath(palette);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (const QPointF& dot : {QPointF(6.5, 9), QPointF(9, 6), QPointF(13, 6.5)})
                painter.drawEllipse(dot, 1.3, 1.3);
            break;
        }
        }
    }

private:
    int m_icon;
};

// Chips in rows, 10 pixels apart, wrapping at the available width.
class ChipFlow : public QWidget {
public:
    void add(QWidget* chip) {
        chip->setParent(this);
        m_chips.append(chip);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        return {Style::cardMaxWidth - 2 * Style::cardPadding,
                heightForWidth(Style::cardMaxWidth - 2 * Style::cardPadding)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    // A chip grows while it is chosen: the rows follow it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            arrange(width(), true);
            updateGeometry();
        }
        return QWidget::event(event);
    }

private:
    int arrange(int width, bool place) const {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QWidget* chip : m_chips) {
            const QSize size = chip->sizeHint();
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + Style::chipSpacing;
                rowHeight = 0;
            }
            if (place)
                chip->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + Style::chipSpacing;
            rowHeight = qMax(rowHeight, size.height());
        }
        return y + rowHeight;
    }
    QList<QWidget*> m_chips;
};

} // namespace

const QList<OnboardingOverlay::StarterCalendar>& OnboardingOverlay::starterCalendars() {
    static const QList<StarterCalendar> templates = {
        {QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("💼"), 0xFF2196F3},
        {QStringLiteral("personal"), QStringLiteral("Personal"), QStringLiteral("🏠"), 0xFF4CAF50},
        {QStringLiteral("travel"), QStringLiteral("Travel"), QStringLiteral("✈️"), 0xFFFF9800},
        {QStringLiteral("family"), QStringLiteral("Family"), QStringLiteral("👨‍👩‍👧"),
         0xFF9C27B0},
        {QStringLiteral("health"), QStringLiteral("Health"), QStringLiteral("💪"), 0xFFF44336},
        {QStringLiteral("education"), QStringLiteral("Studies"), QStringLiteral("📚"), 0xFF009688},
    };
    return templates;
}

QList<OnboardingOverlay::SampleEvent> OnboardingOverlay::samplesFor(const QString& templateId) {
    static const QHash<QString, QList<SampleEvent>> samples = {
        {QStringLiteral("work"),
         {{QStringLiteral("Team offsite"), QStringLiteral("🏢"), 12, 2},
          {QStringLiteral("Conference"), QStringLiteral("🎤"), 30, std::nullopt}}},
        {QStringLiteral("personal"),
         {{QStringLiteral("Anniversary"), QStringLiteral("💕"), 18, std::nullopt},
          {QStringLiteral("Concert"), QStringLiteral("🎸"), 25, std::nullopt}}},
        {QStringLiteral("travel"),
         {{QStringLiteral("Countryside"), QStringLiteral("🌳"), 8, 2},
          {QStringLiteral("Beach trip"), QStringLiteral("🏖️"), 35, 5}}},
        {QStringLiteral("family"),
         {{QStringLiteral("Mom birthday"), QStringLiteral("🎂"), 15, std::nullopt},
          {QStringLiteral("Family reunion"), QStringLiteral("👨‍👩‍👧‍👦"), 40, 2}}},
        {QStringLiteral("health"),
         {{QStringLiteral("Marathon"), QStringLiteral("🏃"), 45, std::nullopt},
          {QStringLiteral("Dentist"), QStringLiteral("🦷"), 10, std::nullopt}}},
        {QStringLiteral("education"),
         {{QStringLiteral("Finals week"), QStringLiteral("📚"), 20, 5},
          {QStringLiteral("Graduation"), QStringLiteral("🎓"), 60, std::nullopt}}},
    };
    return samples.value(templateId);
}

QString OnboardingOverlay::getKey(const QString& userId) {
    return QStringLiteral("onboarding_completed_") + userId;
}

QCoro::Task<bool> OnboardingOverlay::shouldShow(PluginRegistry& registry) {
    const auto userId = currentUserId(registry);
    if (!userId)
        co_return false;
    auto read =
        registry.get<PreferenceStore>(PluginRegistry::PreferencesName)->read(getKey(*userId));
    const std::optional<QVariant> stored = co_await read;
    co_return !(stored && stored->toBool());
}

QCoro::Task<> OnboardingOverlay::markComplete(PluginRegistry& registry) {
    const auto userId = currentUserId(registry);
    if (!userId)
        co_return;
    auto write = registry.get<PreferenceStore>(PluginRegistry::PreferencesName)
                     ->write(getKey(*userId), true);
    co_await write;
}

QString OnboardingOverlay::colorToHex(QRgb color) {
    return QStringLiteral("#") +
           QStringLiteral("%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

OnboardingOverlay::OnboardingOverlay(StoreScope& stores, std::function<void()> onComplete,
                                     QWidget* parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_onComplete(std::move(onComplete)) {
    setObjectName(QStringLiteral("OnboardingOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("OnboardingCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(
        QStringLiteral("#OnboardingCard { background: #FBF8FF; border-radius: 20px; }"));
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(Style::cardPadding, Style::cardPadding, Style::cardPadding,
                               Style::cardPadding);
    column->setSpacing(24);
    m_progress = new StepProgress(m_currentStep);
    column->addWidget(m_progress);
    m_steps = new CrossFadeSwitcher(Style::stepFadeMs, CrossFadeSwitcher::Sizing::FillChildren);
    column->addWidget(m_steps, 1);
    showStep();
}

void OnboardingOverlay::nextStep() {
    if (m_currentStep >= 2) {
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
    for (int i = 0; i < m_weekTiles.size(); ++i)
        m_weekTiles[i]->setChosen((i == 1) == monday);
}

void OnboardingOverlay::toggleTemplate(const QString& templateId) {
    if (!m_selectedTemplateIds.removeOne(templateId))
        m_selectedTemplateIds.append(templateId);
    refreshCalendarsStep();
}

void OnboardingOverlay::showStep() {
    m_weekTiles.clear();
    m_chips.clear();
    m_createButton = nullptr;
    m_createSpinner = nullptr;
    // The new step is shown and usable at once while the old one fades out.
    m_steps->setCurrent(buildStepContent(), isVisible());
    m_progress->update();
    placeCard();
}

QWidget* OnboardingOverlay::buildStepContent() {
    switch (m_currentStep) {
    case 0:
        return buildWelcomeStep();
    case 1:
        return buildWeekStartStep();
    default:
        return buildCalendarsStep();
    }
}

QWidget* OnboardingOverlay::buildWelcomeStep() {
    auto* step = new QWidget;
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* icon = new QLabel;
    const QPixmap source(QStringLiteral(":/app_icon.png"));
    QPixmap rounded(QSize(72, 72) * devicePixelRatioF());
    rounded.setDevicePixelRatio(devicePixelRatioF());
    rounded.fill(Qt::transparent);
    {
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 72, 72), 16, 16);
        painter.setClipPath(clip);
        painter.drawPixmap(QRect(0, 0, 72, 72), source);
    }
    icon->setPixmap(rounded);
    icon->setFixedSize(72, 72);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(
        label(QStringLiteral("Welcome to Lumera"), 24, QFont::Bold, Theme::onSurface));
    column->addSpacing(4);
    column->addWidget(
        label(QStringLiteral("Your year at a glance"), 15, QFont::Normal, Theme::onSurfaceVariant));
    column->addSpacing(24);
    column->addWidget(buildFeatureRow(MonthGrid, QStringLiteral("See all 12 months at once")));
    column->addSpacing(10);
    column->addWidget(buildFeatureRow(PointingHand, QStringLiteral("Drag to create events")));
    column->addSpacing(10);
    column->addWidget(buildFeatureRow(Palette, QStringLiteral("Color-coded calendars")));
    column->addStretch(1);
    auto* start = buildButton(QStringLiteral("Get Started"), true);
    start->setObjectName(QStringLiteral("GetStartedButton"));
    connect(start, &QPushButton::clicked, this, &OnboardingOverlay::nextStep);
    column->addWidget(start);
    return step;
}

QWidget* OnboardingOverlay::buildFeatureRow(int icon, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(40, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new FeatureIconView(icon));
    layout->addWidget(
        label(text, 14, QFont::Normal, Theme::onSurfaceVariant, Qt::AlignLeft | Qt::AlignVCenter),
        1);
    return row;
}

QWidget* OnboardingOverlay::buildWeekStartStep() {
    auto* step = new QWidget;
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(
        label(QStringLiteral("When does your week start?"), 20, QFont::Bold, Theme::onSurface));
    column->addSpacing(24);
    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    options->addWidget(buildWeekOption(QStringLiteral("Sunday"), false));
    options->addWidget(buildWeekOption(QStringLiteral("Monday"), true));
    column->addLayout(options);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* back = buildButton(QStringLiteral("Back"), false);
    auto* next = buildButton(QStringLiteral("Continue"), true);
    next->setObjectName(QStringLiteral("ContinueButton"));
    connect(back, &QPushButton::clicked, this, &OnboardingOverlay::previousStep);
    connect(next, &QPushButton::clicked, this, &OnboardingOverlay::nextStep);
    buttons->addWidget(back, 1);
    buttons->addWidget(next, 1);
    column->addLayout(buttons);
    return step;
}

WeekOptionTile* OnboardingOverlay::buildWeekOption(const QString& text, bool monday) {
    auto* tile = new WeekOptionTile(text);
    tile->setObjectName(text + QStringLiteral("Option"));
    tile->setChosen(m_weekStartsOnMonday == monday);
    connect(tile, &QAbstractButton::clicked, this,
            [this, monday] { setWeekStartsOnMonday(monday); });
    m_weekTiles.append(tile);
    return tile;
}

QWidget* OnboardingOverlay::buildCalendarsStep() {
    auto* step = new QWidget;
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        label(QStringLiteral("Create your calendars"), 20, QFont::Bold, Theme::onSurface));
    column->addSpacing(6);
    column->addWidget(label(QStringLiteral("Select at least one to get started"), 14, QFont::Normal,
                            Theme::onSurfaceVariant));
    column->addSpacing(20);
    auto* flow = new ChipFlow;
    for (const StarterCalendar& starter : starterCalendars()) {
        auto* chip = new TemplateChip(starter.emoji, starter.name, QColor::fromRgba(starter.color));
        chip->setObjectName(QStringLiteral("chip-") + starter.id);
        chip->setChosen(m_selectedTemplateIds.contains(starter.id));
        connect(chip, &QAbstractButton::clicked, this,
                [this, id = starter.id] { toggleTemplate(id); });
        flow->add(chip);
        m_chips.append(chip);
    }
    column->addWidget(flow);
    column->addStretch(1);
    m_selectHint = label(QStringLiteral("Please select at least one calendar"), 13, QFont::Normal,
                         Theme::error);
    column->addWidget(m_selectHint);
    column->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* back = buildButton(QStringLiteral("Back"), false);
    connect(back, &QPushButton::clicked, this, &OnboardingOverlay::previousStep);
    m_createButton = buildButton(createButtonText(), true);
    m_createButton->setObjectName(QStringLiteral("CreateButton"));
    connect(m_createButton, &QPushButton::clicked, this, &OnboardingOverlay::nextStep);
    m_createSpinner = new BusySpinner(Qt::white, 20, m_createButton);
    buttons->addWidget(back, 1);
    buttons->addWidget(m_createButton, 2);
    column->addLayout(buttons);
    refreshCalendarsStep();
    return step;
}

void OnboardingOverlay::refreshCalendarsStep() {
    const auto& starters = starterCalendars();
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChosen(m_selectedTemplateIds.contains(starters[i].id));
    if (!m_createButton)
        return;
    m_selectHint->setVisible(m_selectedTemplateIds.isEmpty());
    m_createButton->setEnabled(!m_isCreating && !m_selectedTemplateIds.isEmpty());
    m_createButton->setText(m_isCreating ? QString() : createButtonText());
    m_createSpinner->setVisible(m_isCreating);
    m_createSpinner->move((m_createButton->width() - 20) / 2, (m_createButton->height() - 20) / 2);
}

QPushButton* OnboardingOverlay::buildButton(const QString& text, bool filled, int pixelSize) {
    auto* button = new QPushButton(text);
    button->setProperty("kind", filled ? "filled" : "outlined");
    button->setFont(Theme::font(pixelSize, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: %1px; }").arg(Style::buttonRadius));
    return button;
}

QCoro::Task<> OnboardingOverlay::completeOnboarding() {
    if (m_isCreating)
        co_return;
    m_isCreating = true;
    refreshCalendarsStep();
    QPointer<OnboardingOverlay> self(this);
    PluginRegistry& registry = m_stores.registry();
    const auto userId = currentUserId(registry);
    if (!userId) {
        auto mark = markComplete(registry);
        co_await mark;
        if (self)
            m_onComplete();
        co_return;
    }
    try {
        auto storeWeekStart = m_stores.settings().setWeekStartsOnMonday(m_weekStartsOnMonday);
        co_await storeWeekStart;
        if (!self)
            co_return;
        QStringList shownIds{QStringLiteral("general")};
        auto create = createChosenCalendars(*userId, &shownIds);
        co_await create;
        if (!self)
            co_return;
        m_stores.events().setSelectedCalendars(shownIds);
        auto mark = markComplete(registry);
        co_await mark;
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

QCoro::Task<> OnboardingOverlay::createChosenCalendars(QString userId, QStringList* shownIds) {
    QPointer<OnboardingOverlay> self(this);
    const QStringList chosen = m_selectedTemplateIds;
    for (const QString& templateId : chosen) {
        const auto starter =
            std::find_if(starterCalendars().begin(), starterCalendars().end(),
                         [&](const StarterCalendar& s) { return s.id == templateId; });
        if (starter == starterCalendars().end())
            continue;
        QString calendarId = m_createdCalendarIds.value(templateId);
        if (calendarId.isEmpty()) {
            CalendarModel calendar;
            calendar.ownerId = userId;
            calendar.name = starter->name;
            calendar.emoji = starter->emoji;
            calendar.color = colorToHex(starter->color);
            calendar.order = 0;
            auto createCalendar = m_stores.calendars().createCalendar(calendar);
            calendarId = co_await createCalendar;
            if (!self)
                co_return;
            m_createdCalendarIds.insert(templateId, calendarId);
        }
        shownIds->append(calendarId);
        auto samples =
            createSampleEvents(m_stores.events(), calendarId, userId, templateId, starter->color);
        co_await samples;
        if (!self)
            co_return;
    }
}

QCoro::Task<> OnboardingOverlay::createSampleEvents(EventsProvider& events, QString calendarId,
                                                    QString userId, QString templateId,
                                                    QRgb color) {
    QPointer<OnboardingOverlay> self(this);
    const QDate today = Clock::today();
    const QList<SampleEvent> samples = samplesFor(templateId);
    // Samples that an earlier, failed attempt already created are not created again.
    for (int i = m_createdSampleCounts.value(templateId); i < samples.size(); ++i) {
        const SampleEvent& sample = samples[i];
        const QDate start = today.addDays(sample.days);
        EventModel event;
        event.userId = userId;
        event.title = sample.title;
        event.emoji = sample.emoji;
        event.calendarId = calendarId;
        event.shared = false;
        event.categoryColor = colorToHex(color);
        event.dateStart = DateProps::fromDateTime(start);
        event.dateEnd = DateProps::fromDateTime(start.addDays(sample.duration.value_or(0)));
        auto create = events.createEvent(event);
        co_await create;
        if (!self)
            co_return;
        m_createdSampleCounts[templateId] = i + 1;
    }
}

void OnboardingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(Style::scrim));
}

void OnboardingOverlay::resizeEvent(QResizeEvent*) {
    placeCard();
}

void OnboardingOverlay::placeCard() {
    const int width = qMin(Style::cardMaxWidth, this->width() - 2 * Style::windowMargin);
    const int height = qMin(Style::cardMaxHeight, this->height() - 2 * Style::windowMargin);
    QRect card(0, 0, qMax(0, width), qMax(0, height));
    card.moveCenter(rect().center());
    m_card->setGeometry(card);
    if (m_createButton)
        refreshCalendarsStep();
}

// Nothing beneath the overlay may react while it is shown: it swallows keys and clicks.
void OnboardingOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

bool OnboardingOverlay::focusNextPrevChild(bool next) {
    return ModalFocus::moveWithin(this, next);
}

void OnboardingOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
