/*
 * Calls the install function of each area with painted widgets from one place, so that the program
 * start needs a single call, made before the window and its content are built.
 */
#include "accessibility_setup.h"

#include <app/account/account_accessible.h>
#include <app/calendars/calendar_item_accessible.h>
#include <app/event_editor/chooser_accessible.h>
#include <app/timeline/timeline_accessible.h>
#include <app/ui/dialog_accessible.h>
#include <app/ui/emoji/emoji_grid_accessible.h>
#include <app/year_view/month_grid_accessible.h>

void setupAccessibility() {
    UiAccessibility::install();
    YearViewAccessibility::install();
    TimelineAccessibility::install();
    EventEditorAccessibility::install();
    EmojiAccessibility::install();
    CalendarsAccessibility::install();
    AccountAccessibility::install();
}
