/*
 * Holds the fixed data for the starter calendars and their sample events, with lookups by template
 * id. The ids tie the two tables together and are also what the guide keeps as the user's
 * selection. Both tables are static locals, built on first use and unchanged afterwards.
 */
#include "starter_templates.h"

#include <QHash>
#include <algorithm>

namespace StarterTemplates {

// Returns the one shared list by reference. Its order is the order of the chips, and CalendarsStep
// matches chips to entries by index. Colours are 0xAARRGGBB, all fully opaque.
const QList<StarterCalendar>& calendars() {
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

// Returns a pointer into the static list, so the caller must not delete it, or nullptr for an
// unknown id.
const StarterCalendar* find(const QString& templateId) {
    const auto& all = calendars();
    const auto found = std::find_if(all.begin(), all.end(), [&](const StarterCalendar& starter) {
        return starter.id == templateId;
    });
    return found == all.end() ? nullptr : &*found;
}

QList<SampleEvent> samplesFor(const QString& templateId) {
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
    // An id without an entry gives an empty list, not an error, so a new template's key has to be
    // spelled exactly as in calendars().
    return samples.value(templateId);
}

// Drops the alpha byte and pads to six digits: 0xFF2196F3 becomes "#2196F3", and 0xFF009688 keeps
// its leading zeros as "#009688".
QString colorToHex(QRgb color) {
    return QStringLiteral("#") +
           QStringLiteral("%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace StarterTemplates
