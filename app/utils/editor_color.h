#pragma once

#include <QRgb>
#include <QString>

// The editors' stricter reading of a stored colour text, shared by the event and calendar
// editors: every "#" becomes "0xFF", the text is read as an integer ("0x" for hexadecimal)
// and its low 32 bits are the ARGB colour.
namespace EditorColor {
// Drawn for a colour text that is not a number, such as a palette name.
inline constexpr QRgb invalidColor = 0xFF2196F3;

QRgb parse(const QString& text);
} // namespace EditorColor
