#pragma once

#include <QString>

class QFontMetrics;
class QFontMetricsF;

// Eliding that costs the same for a stored title of megabytes as for a short one: only the
// start of the text that can ever show is measured.
namespace TextElision {

// More characters than a label of a few day cells can show.
inline constexpr qsizetype maxShownLength = 256;

// The start of `text`, at most `maxLength` UTF-16 units, cut between two characters as the
// user sees them, with "…" appended when something was cut.
QString shownPart(const QString& text, qsizetype maxLength = maxShownLength);

// `text` elided at the right to `width` pixels.
QString elideRight(const QFontMetrics& metrics, const QString& text, int width);
QString elideRight(const QFontMetricsF& metrics, const QString& text, qreal width);

} // namespace TextElision
