#pragma once

#include <QRgb>

// Every colour the views paint with, by role. A theme is one instance of this struct; the
// views read the current one through palette(), so that another theme is a data
// change only.
namespace Theme {

struct Palette {
    // The Material 3 roles of the theme generated from the seed indigo 0xFF3F51B5.
    QRgb primary;
    QRgb onPrimary;
    QRgb primaryHovered; // a filled button under the mouse
    QRgb primaryContainer;
    QRgb onPrimaryContainer;
    QRgb secondary;
    QRgb secondaryContainer;
    QRgb onSecondaryContainer;
    QRgb tertiary;
    QRgb error;
    QRgb onError;
    QRgb errorContainer;
    QRgb onErrorContainer;
    QRgb surface;
    QRgb onSurface;
    QRgb onSurfaceVariant; // muted text
    QRgb surfaceContainerLowest;
    QRgb surfaceContainerLow;
    QRgb surfaceContainer;
    QRgb surfaceContainerHigh;
    QRgb surfaceContainerHighest;
    QRgb outline;
    QRgb outlineVariant; // thin outlines
    QRgb inverseSurface;
    QRgb shadow;
    QRgb scrim;

    // The fixed colours of the calendar's own views.
    QRgb card;          // a floating card, dialog, menu or popup, and the cards of the timeline
    QRgb accent;        // indigo: today, the action bars and the action texts
    QRgb focus;         // the ring around the control that holds the keyboard focus
    QRgb accentLight;   // the outline of a card that begins today
    QRgb onAccent;      // text and marks on the accent
    QRgb onMark;        // text and marks on the day cell blues, today's circle and event colours
    QRgb avatar;        // behind the initials of a user without a picture
    QRgb textStrong;    // a title that stands out
    QRgb textPrimary;   // names, titles, day numbers
    QRgb textMedium;    // prompts, row icons, an icon under the mouse
    QRgb textSecondary; // dates, icons, Cancel buttons, badges
    QRgb textMuted;     // weekday names, e-mail addresses, quiet buttons
    QRgb textDisabled;  // past days, empty-state icons, chevrons
    QRgb divider;       // thin lines between parts, and quiet badges
    QRgb border;        // the edge of a floating card
    QRgb panel;         // the side panels
    QRgb hover;         // a row under the mouse
    QRgb cardHovered;   // a timeline card under the mouse
    QRgb danger;        // destructive actions and error notices
    QRgb dangerText;    // a destructive action's text
    QRgb dangerLight;   // a busy destructive action, an input error
    QRgb dangerSoft;    // the outline and hint of a field in error
    QRgb dangerContainer;
    QRgb dangerOutline;
    QRgb success; // a change that was saved
    QRgb fieldBackground;
    QRgb noticeBackground; // the dark notices at the bottom of the window
    QRgb noticeAction;     // the action button of a dark notice
    QRgb dayCellPressed;
    QRgb dayCellSelectionStart;
    QRgb dayCellSelected;
    QRgb dayCellHovered;
    QRgb dayCellWeekend;
    QRgb dayCellPlain;
    QRgb todayCircle;
    QRgb uncoloredCalendar; // a calendar that has no colour of its own
    QRgb guideScrim;        // behind the first-run guide
    QRgb scrollHandle;      // the handle of a panel's slim scroll bar, faded

    // The light theme, the specified look, and the dark theme of the same seed.
    static const Palette light;
    static const Palette dark;
};

inline constexpr Palette Palette::light = {
    .primary = 0xFF515B92,
    .onPrimary = 0xFFFFFFFF,
    .primaryHovered = 0xFF5F68A0,
    .primaryContainer = 0xFFDEE0FF,
    .onPrimaryContainer = 0xFF394379,
    .secondary = 0xFF5B5D72,
    .secondaryContainer = 0xFFE0E1F9,
    .onSecondaryContainer = 0xFF434659,
    .tertiary = 0xFF77536D,
    .error = 0xFFBA1A1A,
    .onError = 0xFFFFFFFF,
    .errorContainer = 0xFFFFDAD6,
    .onErrorContainer = 0xFF93000A,
    .surface = 0xFFFBF8FF,
    .onSurface = 0xFF1B1B21,
    .onSurfaceVariant = 0xFF46464F,
    .surfaceContainerLowest = 0xFFFFFFFF,
    .surfaceContainerLow = 0xFFF5F2FA,
    .surfaceContainer = 0xFFEFEDF4,
    .surfaceContainerHigh = 0xFFE9E7EF,
    .surfaceContainerHighest = 0xFFE4E1E9,
    .outline = 0xFF767680,
    .outlineVariant = 0xFFC7C5D0,
    .inverseSurface = 0xFF303036,
    .shadow = 0xFF000000,
    .scrim = 0xFF000000,

    .card = 0xFFFFFFFF,
    .accent = 0xFF3949AB,
    .focus = 0xFF3949AB,
    .accentLight = 0xFF7986CB,
    .onAccent = 0xFFFFFFFF,
    .onMark = 0xFFFFFFFF,
    .avatar = 0xFFC5CAE9,
    .textStrong = 0xFF212121,
    .textPrimary = 0xFF424242,
    .textMedium = 0xFF616161,
    .textSecondary = 0xFF757575,
    .textMuted = 0xFF9E9E9E,
    .textDisabled = 0xFFBDBDBD,
    .divider = 0xFFEEEEEE,
    .border = 0xFFE0E0E0,
    .panel = 0xFFFAFAFA,
    .hover = 0xFFF5F5F5,
    .cardHovered = 0xFFF7F8FC,
    .danger = 0xFFE53935,
    .dangerText = 0xFFD32F2F,
    .dangerLight = 0xFFEF5350,
    .dangerSoft = 0xFFE57373,
    .dangerContainer = 0xFFFFEBEE,
    .dangerOutline = 0xFFEF9A9A,
    .success = 0xFF43A047,
    .fieldBackground = 0xFFF5F5F5,
    .noticeBackground = 0xFF323232,
    .noticeAction = 0xFF90CAF9,
    .dayCellPressed = 0xFF2196F3,
    .dayCellSelectionStart = 0xFF1E88E5,
    .dayCellSelected = 0xFF42A5F5,
    .dayCellHovered = 0xFF4FC3F7,
    .dayCellWeekend = 0xFFF0FAFF,
    .dayCellPlain = 0xFFF5F5F5,
    .todayCircle = 0xFFEF4444,
    .uncoloredCalendar = 0xFF2196F3,
    .guideScrim = 0xD9000000, // black at 85%
    .scrollHandle = 0xFF000000,
};

// The Material 3 roles are the dark scheme of the seed. A fixed colour that marks something
// (today's circle, the selection blues, a calendar without a colour) keeps its value; one that
// is a background, or text that would fall below 4.5:1, takes the dark role of its meaning.
inline constexpr Palette Palette::dark = {
    .primary = 0xFFBAC3FF,
    .onPrimary = 0xFF222C61,
    .primaryHovered = 0xFFC9D0FF,
    .primaryContainer = 0xFF394379,
    .onPrimaryContainer = 0xFFDEE0FF,
    .secondary = 0xFFC3C5DD,
    .secondaryContainer = 0xFF434659,
    .onSecondaryContainer = 0xFFE0E1F9,
    .tertiary = 0xFFE6BAD7,
    .error = 0xFFFFB4AB,
    .onError = 0xFF690005,
    .errorContainer = 0xFF93000A,
    .onErrorContainer = 0xFFFFDAD6,
    .surface = 0xFF121318,
    .onSurface = 0xFFE4E1E9,
    .onSurfaceVariant = 0xFFC7C5D0,
    .surfaceContainerLowest = 0xFF0D0E13,
    .surfaceContainerLow = 0xFF1B1B21,
    .surfaceContainer = 0xFF1F1F25,
    .surfaceContainerHigh = 0xFF29292F,
    .surfaceContainerHighest = 0xFF34343A,
    .outline = 0xFF90909A,
    .outlineVariant = 0xFF46464F,
    .inverseSurface = 0xFFE4E1E9,
    .shadow = 0xFF000000,
    .scrim = 0xFF000000,

    .card = 0xFF29292F,          // surfaceContainerHigh: raised above the surface
    .accent = 0xFFBAC3FF,        // primary
    .focus = 0xFFBAC3FF,         // primary
    .accentLight = 0xFF7986CB,   // a mark
    .onAccent = 0xFF222C61,      // onPrimary
    .onMark = 0xFFFFFFFF,        // the marks keep their colours, so their text does too
    .avatar = 0xFF394379,        // primaryContainer
    .textStrong = 0xFFE4E1E9,    // onSurface
    .textPrimary = 0xFFE4E1E9,   // onSurface
    .textMedium = 0xFFC7C5D0,    // onSurfaceVariant
    .textSecondary = 0xFFB4B2BD, // between onSurfaceVariant and outline
    .textMuted = 0xFFA3A1AC,     // readable on every surface container
    .textDisabled = 0xFF605F68,  // onSurface at 38% on the surface
    .divider = 0xFF34343A,       // surfaceContainerHighest
    .border = 0xFF46464F,        // outlineVariant
    .panel = 0xFF1B1B21,         // surfaceContainerLow
    .hover = 0xFF34343A,         // surfaceContainerHighest
    .cardHovered = 0xFF303036,
    .danger = 0xFFFFB4AB, // error
    .dangerText = 0xFFFFB4AB,
    .dangerLight = 0xFFFFB4AB,
    .dangerSoft = 0xFFFFB4AB,
    .dangerContainer = 0xFF93000A, // errorContainer
    .dangerOutline = 0xFFFFB4AB,
    .success = 0xFF43A047,
    .fieldBackground = 0xFF34343A,  // surfaceContainerHighest
    .noticeBackground = 0xFFE4E1E9, // inverseSurface, as a notice stands out from the surface
    .noticeAction = 0xFF515B92,     // the inverse primary
    .dayCellPressed = 0xFF2196F3,
    .dayCellSelectionStart = 0xFF1E88E5,
    .dayCellSelected = 0xFF42A5F5,
    .dayCellHovered = 0xFF4FC3F7,
    .dayCellWeekend = 0xFF1C2131, // a blue tint of the surface, as the light one is
    .dayCellPlain = 0xFF34343A,
    .todayCircle = 0xFFEF4444,
    .uncoloredCalendar = 0xFF2196F3,
    .guideScrim = 0xD9000000,
    .scrollHandle = 0xFFE4E1E9, // onSurface: black would not show on the dark panels
};

} // namespace Theme
