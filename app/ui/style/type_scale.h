#pragma once

// The font sizes of the views, in logical pixels, from the smallest up; Theme::font() takes
// one of them.
namespace TypeScale {
inline constexpr int tiny = 10;         // badges, weekday names
inline constexpr int caption = 11;      // hints, subtitles
inline constexpr int small = 12;        // tooltips, error lines, section titles
inline constexpr int label = 13;        // footers, counts, small buttons
inline constexpr int body = 14;         // the default text and buttons
inline constexpr int bodyLarge = 15;    // names and card titles
inline constexpr int subtitle = 16;     // dialog headings
inline constexpr int titleSmall = 18;   // alert and confirmation titles
inline constexpr int title = 20;        // month names, dialog titles
inline constexpr int titleLarge = 22;   // the guide's step titles
inline constexpr int headline = 24;     // the sign-in title
inline constexpr int display = 32;      // the guide's welcome
inline constexpr int displayLarge = 36; // the year view's top heading
inline constexpr int yearHeading = 48;  // the year between two years of months
} // namespace TypeScale
