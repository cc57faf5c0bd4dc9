/*
 * Resolves stored colour texts against one fixed palette and picks text colours for backgrounds.
 * The palette table, built on first use, feeds the offered list, the name lookup and the parser.
 * Parsing tries a palette name first, then hex digits. The hex reader throws on malformed text,
 * and the public parser turns that into the fallback colour.
 */
#include "color_mapper.h"

#include <cmath>
#include <stdexcept>

const QList<QPair<QString, QString>>& ColorMapper::colorMap() {
    static const QList<QPair<QString, QString>> palette = {
        {QStringLiteral("cerulean"), QStringLiteral("#6f97b8")},
        {QStringLiteral("grape"), QStringLiteral("#806d8c")},
        {QStringLiteral("turquoise"), QStringLiteral("#83b7b8")},
        {QStringLiteral("green"), QStringLiteral("#90a583")},
        {QStringLiteral("wildfire"), QStringLiteral("#d4a373")},
        {QStringLiteral("rose"), QStringLiteral("#c8a5b3")},
        {QStringLiteral("brick"), QStringLiteral("#a39088")},
        {QStringLiteral("chrome"), QStringLiteral("#d5d5d5")},
        {QStringLiteral("orange"), QStringLiteral("#deb168")},
        {QStringLiteral("coral"), QStringLiteral("#bc8a8d")},
        {QStringLiteral("slate"), QStringLiteral("#8994a1")},
        {QStringLiteral("stone"), QStringLiteral("#a8a196")},
    };
    return palette;
}

const QStringList& ColorMapper::offeredColors() {
    // Chrome and stone stay readable in stored data but are too pale to offer.
    static const QStringList offered = [] {
        QStringList colors;
        for (const auto& [name, hex] : colorMap())
            if (name != QLatin1String("chrome") && name != QLatin1String("stone"))
                colors.append(hex);
        return colors;
    }();
    return offered;
}

// The hex comparison includes the "#": "#6F97B8" gives "cerulean", while "6f97b8" comes back
// unchanged.
QString ColorMapper::nameOf(const QString& text) {
    for (const auto& [name, hex] : colorMap())
        if (text.compare(hex, Qt::CaseInsensitive) == 0 ||
            text.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    return text;
}

QRgb ColorMapper::parseColor(const QString& text) {
    try {
        // Palette keys are lower case, so lowering the input once makes a plain comparison ignore
        // case.
        const QString name = text.toLower();
        for (const auto& [key, hex] : colorMap())
            if (key == name)
                return hexToColor(hex);
        return hexToColor(text);
    } catch (const std::exception&) {
        return fallbackColor;
    }
}

QRgb ColorMapper::hexToColor(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    // Six digits carry no alpha and become opaque: "#6f97b8" turns into "FF6f97b8", read as
    // 0xFF6F97B8. Eight digits bring their own alpha.
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    // An optional sign, then hex digits only; higher bits than 32 are dropped.
    int start = 0;
    bool negative = false;
    if (!digits.isEmpty() && (digits[0] == QLatin1Char('+') || digits[0] == QLatin1Char('-'))) {
        negative = digits[0] == QLatin1Char('-');
        start = 1;
    }
    // Catches empty text, a lone "#" and a lone sign, which the loop below would accept as zero.
    if (start >= digits.size())
        throw std::invalid_argument("not a hex colour");
    quint64 value = 0;
    for (int i = start; i < digits.size(); ++i) {
        const int digit = QStringView(digits).mid(i, 1).toInt(nullptr, 16);
        const QChar c = digits[i];
        const bool isHex =
            c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        // isDigit() also accepts digits of other scripts; the limit of 127 keeps only ASCII ones.
        if (!isHex || c.unicode() > 127)
            throw std::invalid_argument("not a hex colour");
        value = (value << 4) | quint64(digit);
    }
    // Two's complement, so "-1" ends as 0xFFFFFFFF after the mask.
    if (negative)
        value = quint64(-qint64(value));
    return QRgb(value & 0xFFFFFFFFu);
}

// Alpha plays no part. Chrome has a luminance of about 0.67 and gets dark text; cerulean, at about
// 0.29, gets light text.
QRgb ColorMapper::contrastingTextColor(QRgb color) {
    // Undoes the sRGB gamma, since the luminance weights apply to linear light.
    auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(qRed(color)) + 0.7152 * channel(qGreen(color)) +
                             0.0722 * channel(qBlue(color));
    return luminance > 0.5 ? darkTextColor : lightTextColor;
}
