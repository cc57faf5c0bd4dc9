#pragma once

#include <QColor>
#include <QFont>

class QApplication;

// The Material 3 light scheme generated from the seed indigo 0xFF3F51B5, by role.
namespace Theme {
inline constexpr QRgb seed = 0xFF3F51B5;
inline constexpr QRgb primary = 0xFF515B92;
inline constexpr QRgb onPrimary = 0xFFFFFFFF;
inline constexpr QRgb primaryContainer = 0xFFDEE0FF;
inline constexpr QRgb onPrimaryContainer = 0xFF394379;
inline constexpr QRgb secondary = 0xFF5B5D72;
inline constexpr QRgb secondaryContainer = 0xFFE0E1F9;
inline constexpr QRgb onSecondaryContainer = 0xFF434659;
inline constexpr QRgb tertiary = 0xFF77536D;
inline constexpr QRgb error = 0xFFBA1A1A;
inline constexpr QRgb onError = 0xFFFFFFFF;
inline constexpr QRgb errorContainer = 0xFFFFDAD6;
inline constexpr QRgb onErrorContainer = 0xFF93000A;
inline constexpr QRgb surface = 0xFFFBF8FF;
inline constexpr QRgb onSurface = 0xFF1B1B21;
inline constexpr QRgb onSurfaceVariant = 0xFF46464F;
inline constexpr QRgb surfaceContainerLowest = 0xFFFFFFFF;
inline constexpr QRgb surfaceContainerLow = 0xFFF5F2FA;
inline constexpr QRgb surfaceContainer = 0xFFEFEDF4;
inline constexpr QRgb surfaceContainerHigh = 0xFFE9E7EF;
inline constexpr QRgb surfaceContainerHighest = 0xFFE4E1E9;
inline constexpr QRgb outline = 0xFF767680;
inline constexpr QRgb outlineVariant = 0xFFC7C5D0;
inline constexpr QRgb inverseSurface = 0xFF303036;
inline constexpr QRgb shadow = 0xFF000000;
inline constexpr QRgb scrim = 0xFF000000;

// A colour with the given opacity (0..1), as views write "primary at 30%".
QColor withOpacity(QRgb color, qreal opacity);

// Roboto (system sans-serif as fallback) at a size in logical pixels.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// Palette, default font and widget style for the whole application.
void apply(QApplication& app);

// The style sheet of the app's standard widgets (buttons, fields), so that every
// screen shares one look.
QString styleSheet();
} // namespace Theme
