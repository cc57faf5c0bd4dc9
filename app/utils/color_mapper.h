#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Turns the colour texts stored in calendars and events (palette names or hex colours)
// into colours, and picks a readable text colour for a coloured background.
class ColorMapper {
public:
    static constexpr QRgb fallbackColor = 0xFF6F97B8; // "cerulean"
    static constexpr QRgb darkTextColor = 0xFF374151;
    static constexpr QRgb lightTextColor = 0xFFFFFFFF;

    // The named palette, lower-case name to hex text, in its fixed order.
    static const QList<QPair<QString, QString>>& colorMap();
    // The hex texts the event and calendar editors offer, in palette order.
    static const QStringList& offeredColors();

    // What a person calls the colour: its palette name ("cerulean"), or the text itself for a
    // colour outside the palette.
    static QString nameOf(const QString& text);
    // Never fails: an unknown or malformed text gives the fallback colour.
    static QRgb parseColor(const QString& text);
    static QRgb contrastingTextColor(QRgb color);

private:
    // Fails (throws) on text that is not hexadecimal.
    static QRgb hexToColor(const QString& text);
};
