/*
 * Takes the images of the event editor's date range, calendar and colour choosers, closed and with
 * each one open. A card with the three choosers and fixed values is shown as a modal over a
 * full-size window. Each scene builds its own window, lets it settle, opens at most one chooser
 * through the card's public pointers and captures the whole window, since an open chooser can
 * reach beyond the card.
 */
#include "screenshots.h"

#include <app/event_editor/calendar_button.h>
#include <app/event_editor/color_button.h>
#include <app/event_editor/compact_date_range_picker.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <app/utils/date_format.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

namespace {

// The ten colours the palette offers. The first is the one the card selects and also the picker's
// accent colour.
const QStringList colorOptions = {QStringLiteral("#6f97b8"), QStringLiteral("#806d8c"),
                                  QStringLiteral("#83b7b8"), QStringLiteral("#90a583"),
                                  QStringLiteral("#d4a373"), QStringLiteral("#c8a5b3"),
                                  QStringLiteral("#a39088"), QStringLiteral("#deb168"),
                                  QStringLiteral("#bc8a8d"), QStringLiteral("#8994a1")};

// Sets just what the calendar menu needs to list an entry; colour, owner and order keep their
// defaults.
CalendarModel calendar(const char* id, const char* name, const char* emoji) {
    CalendarModel c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.emoji = QString::fromUtf8(emoji);
    return c;
}

// A white card standing in for the event editor that hosts the choosers.
class EditorCard : public QWidget {
public:
    EditorCard() {
        setFixedWidth(340);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        auto* title = new QLabel(QStringLiteral("🏖️  Spring break"), this);
        title->setFont(Theme::font(20, QFont::Medium));
        column->addWidget(title);

        picker = new CompactDateRangePicker(this);
        picker->setRange(QDate(2025, 3, 12), QDate(2025, 3, 18));
        picker->setAccentColor(QColor(0x6f, 0x97, 0xb8));
        // The label is built from the picker's current dates when it is asked for, here 12 - 18
        // Mar 2025. Month and year come from the start day alone, which suits the sample range
        // because both days are in March.
        picker->setFormatLabel([this] {
            return QStringLiteral("%1 - %2 %3")
                .arg(picker->startDate().day())
                .arg(picker->endDate().day())
                .arg(formatDate(picker->startDate(), QStringLiteral("MMM yyyy")));
        });
        column->addWidget(picker);

        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        calendars = new CalendarButton(this);
        calendars->setCalendars({calendar("general", "Primary", "🏠"), calendar("w1", "Work", "💼"),
                                 calendar("t1", "Travel", "✈️"),
                                 calendar("f1", "Family and friends", "👨‍👩‍👧")});
        // The id has to be one of those set above, so the calendars are set first.
        calendars->setSelectedCalendarId(QStringLiteral("t1"));
        // The stretch factor lets the calendar button take the width that the colour button leaves
        // over, so the long calendar name gets as much room as possible.
        row->addWidget(calendars, 1);
        colors = new ColorButton(this);
        colors->setColors(colorOptions);
        colors->setSelectedColor(QStringLiteral("#6f97b8"));
        row->addWidget(colors);
        column->addLayout(row);
        column->addSpacing(40);
    }

    CompactDateRangePicker* picker;
    CalendarButton* calendars;
    ColorButton* colors;

protected:
    // Draws the rounded background that a plain widget does not have. The corners outside the
    // curve stay unpainted and show what lies behind the card.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::palette().surfaceContainerLowest));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

// The window with the editor open over it, as the calendar screen shows it.
struct EditorWindow {
    // The root gets its size before the host is made on it, and it is visible before the card is
    // shown as a modal. Only root is an owning pointer here; host and card are for use while it
    // lives.
    EditorWindow() {
        root = std::make_unique<QWidget>();
        root->setAutoFillBackground(true);
        root->resize(1200, 800);
        host = new OverlayHost(root.get());
        card = new EditorCard;
        root->show();
        host->showModal(card);
    }
    std::unique_ptr<QWidget> root;
    OverlayHost* host;
    EditorCard* card;
};

} // namespace

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    EditorWindow window;
    s.capture(window.root.get(), QStringLiteral("pickers_closed"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    EditorWindow window;
    // Lets the card come to rest first, so that the picker opens from the card's final place.
    s.settle();
    window.card->picker->openPicker();
    s.capture(window.root.get(), QStringLiteral("pickers_date_range_open"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    EditorWindow window;
    s.settle();
    window.card->calendars->showMenu();
    s.capture(window.root.get(), QStringLiteral("pickers_calendar_menu_open"), 1200, 800);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    EditorWindow window;
    s.settle();
    window.card->colors->togglePicker();
    s.capture(window.root.get(), QStringLiteral("pickers_color_palette_open"), 1200, 800);
});
