/*
 * Builds the three screens of the guide from shared helpers for labels, buttons, rows and icons.
 * Clicks leave a screen as signals, and the state comes back through a constructor argument or a
 * setter, so the screens can be thrown away and rebuilt. The week-start screen marks its tile
 * itself before it signals, while the calendar screen waits for setState() to change its chips.
 * Widgets without a layout, the chips and the spinner, are placed by hand and have to be placed
 * again when sizes change.
 */
#include "onboarding_steps.h"

#include <app/onboarding/onboarding_choices.h>
#include <app/onboarding/onboarding_style.h>
#include <app/onboarding/starter_templates.h>
#include <app/ui/busy_spinner.h>
#include <app/ui/focus_ring.h>
#include <app/ui/style/theme.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using Style = OnboardingStyle;

namespace {

// A button reads "&" as the mark of a shortcut letter: "&&" shows one.
QString createButtonText() {
    // Used by both the constructor and setState(), so the text that returns after a failed
    // creation is the same as at the start.
    return QStringLiteral("Create && Start");
}

// A new value also needs a case in FeatureIconView::paintEvent(), or its icon stays blank.
enum FeatureIcon { MonthGrid, PointingHand, Palette };

// Makes a word-wrapping label. The colour goes in through WindowText, the palette role a QLabel
// draws its text with, and is fixed when the label is made.
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, QRgb color,
              Qt::Alignment alignment = Qt::AlignCenter) {
    auto* label = new QLabel(text);
    label->setFont(Theme::font(pixelSize, weight));
    label->setAlignment(alignment);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    return label;
}

QPushButton* button(const QString& text, bool filled) {
    auto* button = new QPushButton(text);
    // The dynamic property is all that tells the two kinds apart here; the rest of the setup is
    // the same for both.
    button->setProperty("kind", filled ? "filled" : "outlined");
    button->setFont(Theme::font(TypeScale::bodyLarge, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    // The focus ring and the style sheet get the same radius, so that the ring follows the
    // button's corners. Change both together.
    FocusRing::setRadius(button, Style::buttonRadius);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: %1px; }").arg(Style::buttonRadius));
    return button;
}

// "Back" and a filled button beside it, `nextStretch` times as wide.
QHBoxLayout* buttonRow(QPushButton* back, QPushButton* next, int nextStretch) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(back, 1);
    // With 364 pixels, 352 remain after the gap: a stretch of 1 gives 176 each, a stretch of 2
    // about 117 and 235.
    buttons->addWidget(next, nextStretch);
    return buttons;
}

// No margins or spacing: the card's padding frames the step, and each gap is an explicit
// addSpacing() in the constructors.
QVBoxLayout* stepColumn(QWidget* step) {
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// A 20-pixel line icon in the primary colour.
class FeatureIconView : public QWidget {
public:
    explicit FeatureIconView(FeatureIcon icon)
        : m_icon(icon) {
        // The drawing coordinates below are absolute positions in this 20 by 20 square, so another
        // size would need them scaled.
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = QColor::fromRgba(Theme::palette().primary);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        switch (m_icon) {
        case MonthGrid:
            paintMonthGrid(painter, color);
            break;
        case PointingHand:
            paintPointingHand(painter);
            break;
        case Palette:
            paintPalette(painter, color);
            break;
        }
    }

private:
    static void paintMonthGrid(QPainter& painter, const QColor& color) {
        painter.drawRoundedRect(QRectF(2.5, 3.5, 15, 14), 2, 2);
        painter.drawLine(QPointF(2.5, 7.5), QPointF(17.5, 7.5));
        // The frame and header line need the pen, the dots only a fill. The dots' centres fall at
        // x = 6, 10, 14 and y = 11, 14.5.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                painter.drawEllipse(QPointF(6 + column * 4, 11 + row * 3.5), 1.1, 1.1);
    }

    // Draws an outline only, as no brush has been set. It runs from the bottom left up around the
    // raised finger and down the right side; closeSubpath() adds the bottom edge.
    static void paintPointingHand(QPainter& painter) {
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
    }

    static void paintPalette(QPainter& painter, const QColor& color) {
        QPainterPath palette;
        palette.moveTo(10, 2.5);
        palette.cubicTo(4.5, 2.5, 2.5, 6.5, 2.5, 10);
        palette.cubicTo(2.5, 14.5, 6, 17.5, 10, 17.5);
        palette.cubicTo(11.5, 17.5, 12, 16.5, 11.2, 15.2);
        palette.cubicTo(10.4, 13.8, 11.5, 12.5, 13, 12.5);
        palette.lineTo(14.5, 12.5);
        palette.cubicTo(16.5, 12.5, 17.5, 11, 17.5, 9.5);
        palette.cubicTo(17.5, 5.5, 14, 2.5, 10, 2.5);
        // Drawn before the brush is set, or the outline would be filled and the dots would vanish
        // in the same colour.
        painter.drawPath(palette);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const QPointF& dot : {QPointF(6.5, 9), QPointF(9, 6), QPointF(13, 6.5)})
            painter.drawEllipse(dot, 1.3, 1.3);
    }

    FeatureIcon m_icon;
};

QWidget* featureRow(FeatureIcon icon, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(40, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new FeatureIconView(icon));
    // The stretch of 1 gives the text all the width the icon leaves, so it starts right beside the
    // icon and wraps only when it must.
    layout->addWidget(label(text, 14, QFont::Normal, Theme::palette().onSurfaceVariant,
                            Qt::AlignLeft | Qt::AlignVCenter),
                      1);
    return row;
}

// The app icon, 72 pixels with rounded corners.
QLabel* appIcon(qreal devicePixelRatio) {
    auto* icon = new QLabel;
    const QPixmap source(QStringLiteral(":/app_icon.png"));
    // Allocated in device pixels: a ratio of 2 gives 144 by 144. Once the ratio is set on the
    // pixmap, painting uses logical units, so 72 covers it at any scale.
    QPixmap rounded(QSize(72, 72) * devicePixelRatio);
    rounded.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content. The corners outside the clip are never painted and would
    // show it without this fill.
    rounded.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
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
    return icon;
}

// Chips in rows, 10 pixels apart, wrapping at the available width.
class ChipFlow : public QWidget {
public:
    void add(QWidget* chip) {
        chip->setParent(this);
        m_chips.append(chip);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures with the same code that places the chips, so the height the column reserves matches
    // the rows drawn later.
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        return {Style::contentWidth, heightForWidth(Style::contentWidth)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    // A chip grows while it is chosen: the rows follow it.
    bool event(QEvent* event) override {
        // The flow has no QLayout, so a chip's updateGeometry() arrives here as a LayoutRequest.
        // The chips are placed again first, then updateGeometry() tells the column that the height
        // may have changed.
        if (event->type() == QEvent::LayoutRequest) {
            arrange(width(), true);
            updateGeometry();
        }
        return QWidget::event(event);
    }

private:
    // Walks the chips left to right and returns the total height, moving them only if `place` is
    // true. For a width of 364 and chips of 120 by 36, two fit at x = 0 and 130; the third would
    // end at 380, so it goes to (0, 46) and the result is 82. Without chips the result is 0.
    int arrange(int width, bool place) const {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QWidget* chip : m_chips) {
            const QSize size = chip->sizeHint();
            // A chip that ends exactly at the edge still fits. The test for x > 0 keeps a chip
            // wider than the flow on its row instead of leaving an empty row above it.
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

WelcomeStep::WelcomeStep(QWidget* parent)
    : QWidget(parent) {
    auto* column = stepColumn(this);
    column->addWidget(appIcon(devicePixelRatioF()), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(
        label(QStringLiteral("Welcome to Lumera"), 24, QFont::Bold, Theme::palette().onSurface));
    column->addSpacing(4);
    column->addWidget(label(QStringLiteral("Your year at a glance"), 15, QFont::Normal,
                            Theme::palette().onSurfaceVariant));
    column->addSpacing(24);
    column->addWidget(featureRow(MonthGrid, QStringLiteral("See all 12 months at once")));
    column->addSpacing(10);
    column->addWidget(featureRow(PointingHand, QStringLiteral("Drag to create events")));
    column->addSpacing(10);
    column->addWidget(featureRow(Palette, QStringLiteral("Color-coded calendars")));
    // Takes up the spare height, which keeps the button at the bottom of the card.
    column->addStretch(1);
    auto* start = button(QStringLiteral("Get Started"), true);
    start->setObjectName(QStringLiteral("GetStartedButton"));
    connect(start, &QPushButton::clicked, this, &WelcomeStep::started);
    column->addWidget(start);
}

WeekStartStep::WeekStartStep(bool weekStartsOnMonday, QWidget* parent)
    : QWidget(parent) {
    auto* column = stepColumn(this);
    column->addStretch(1);
    column->addWidget(label(QStringLiteral("When does your week start?"), 20, QFont::Bold,
                            Theme::palette().onSurface));
    column->addSpacing(24);
    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    // The order sets the index that setWeekStartsOnMonday() relies on: 0 is Sunday, 1 is Monday.
    for (const bool monday : {false, true}) {
        const QString text = monday ? QStringLiteral("Monday") : QStringLiteral("Sunday");
        auto* tile = new WeekOptionTile(text);
        tile->setObjectName(text + QStringLiteral("Option"));
        connect(tile, &QAbstractButton::clicked, this, [this, monday] {
            // Marks the tile first, so the screen is right even with no listener. The guide
            // answers the signal by calling the same setter with the same value, which changes
            // nothing more.
            setWeekStartsOnMonday(monday);
            emit weekStartChosen(monday);
        });
        m_tiles.append(tile);
        options->addWidget(tile);
    }
    // Has to follow the loop: before it there are no tiles to mark.
    setWeekStartsOnMonday(weekStartsOnMonday);
    column->addLayout(options);
    column->addStretch(1);
    auto* back = button(QStringLiteral("Back"), false);
    auto* next = button(QStringLiteral("Continue"), true);
    next->setObjectName(QStringLiteral("ContinueButton"));
    connect(back, &QPushButton::clicked, this, &WeekStartStep::back);
    connect(next, &QPushButton::clicked, this, &WeekStartStep::next);
    column->addLayout(buttonRow(back, next, 1));
}

void WeekStartStep::setWeekStartsOnMonday(bool monday) {
    // Exactly one tile ends up chosen. For Sunday, i = 0 compares false == false and is chosen,
    // while i = 1 compares true == false and is not.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setChosen((i == 1) == monday);
}

CalendarsStep::CalendarsStep(QWidget* parent)
    : QWidget(parent) {
    auto* column = stepColumn(this);
    column->addWidget(label(QStringLiteral("Create your calendars"), 20, QFont::Bold,
                            Theme::palette().onSurface));
    column->addSpacing(6);
    column->addWidget(label(QStringLiteral("Select at least one to get started"), 14, QFont::Normal,
                            Theme::palette().onSurfaceVariant));
    column->addSpacing(20);
    auto* flow = new ChipFlow;
    for (const StarterCalendar& starter : StarterTemplates::calendars()) {
        auto* chip = new TemplateChip(starter.emoji, starter.name, QColor::fromRgba(starter.color));
        chip->setObjectName(QStringLiteral("chip-") + starter.id);
        // Only reports the click. The chip changes its look when the guide has updated its list
        // and calls setState().
        connect(chip, &QAbstractButton::clicked, this,
                [this, id = starter.id] { emit templateToggled(id); });
        flow->add(chip);
        m_chips.append(chip);
    }
    column->addWidget(flow);
    column->addStretch(1);
    m_selectHint = label(QStringLiteral("Please select at least one calendar"), 13, QFont::Normal,
                         Theme::palette().error);
    column->addWidget(m_selectHint);
    column->addSpacing(12);
    auto* back = button(QStringLiteral("Back"), false);
    connect(back, &QPushButton::clicked, this, &CalendarsStep::back);
    m_createButton = button(createButtonText(), true);
    m_createButton->setObjectName(QStringLiteral("CreateButton"));
    connect(m_createButton, &QPushButton::clicked, this, &CalendarsStep::create);
    // A child of the button, so it moves with it and its position is relative to the button's
    // corner.
    m_createSpinner = new BusySpinner(QColor::fromRgba(Theme::palette().onPrimary),
                                      Style::spinnerSize, m_createButton);
    column->addLayout(buttonRow(back, m_createButton, 2));
    // Gives a defined start with no chips chosen, the hint shown and the button disabled. It needs
    // the chips, hint, button and spinner to exist already.
    setState({}, false);
}

// Derives the whole screen from the two arguments, so it may be called at any time and repeatedly.
// With ["travel"] and false, the third chip is chosen, the hint is hidden and the button is
// enabled; with true, the button is disabled and shows the spinner in place of its text.
void CalendarsStep::setState(const QStringList& selectedTemplateIds, bool creating) {
    const auto& starters = StarterTemplates::calendars();
    // Chips and templates are matched by index, which holds because the constructor adds one chip
    // per template in list order.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChosen(selectedTemplateIds.contains(starters[i].id));
    m_selectHint->setVisible(selectedTemplateIds.isEmpty());
    m_createButton->setEnabled(!creating && !selectedTemplateIds.isEmpty());
    m_createButton->setText(creating ? QString() : createButtonText());
    m_createSpinner->setVisible(creating);
    placeSpinner();
}

void CalendarsStep::resizeEvent(QResizeEvent*) {
    placeSpinner();
}

void CalendarsStep::placeSpinner() {
    // Centres the spinner by hand: in a button of 235 by 44 it goes to (107, 12), as the division
    // drops the half pixel.
    m_createSpinner->move((m_createButton->width() - Style::spinnerSize) / 2,
                          (m_createButton->height() - Style::spinnerSize) / 2);
}
