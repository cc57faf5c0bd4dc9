#pragma once

// The properties this app adds to the VEVENTs it writes, so that its own files come back
// whole; other programs ignore X- properties.
namespace IcsNames {
inline constexpr char emoji[] = "X-LUMERA-EMOJI";
inline constexpr char color[] = "X-LUMERA-COLOR";
inline constexpr char calendar[] = "X-LUMERA-CALENDAR";
inline constexpr char calendarColor[] = "X-LUMERA-CALENDAR-COLOR";
inline constexpr char calendarEmoji[] = "X-LUMERA-CALENDAR-EMOJI";
inline constexpr char productId[] = "-//Lumera//Lumera Calendar//EN";
} // namespace IcsNames
