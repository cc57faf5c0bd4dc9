#include "editor_color.h"

#include <optional>

namespace {

// Reads an unsigned number of the given base with all its digits valid; none on any other
// character or when it does not fit in 64 bits.
std::optional<quint64> readDigits(QStringView digits, int base) {
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int digit = c >= u'0' && c <= u'9'   ? c.unicode() - u'0'
                          : c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                                                   : base;
        if (digit >= base || digit < 0 || value > (~quint64(0) - quint64(digit)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
    }
    return value;
}

// An integer literal as the editors read it: an optional sign, then decimal digits or "0x"
// and hexadecimal digits; a decimal value must fit a signed 64-bit integer.
std::optional<quint64> readInteger(QStringView text) {
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    std::optional<quint64> value;
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        value = readDigits(text.mid(2), 16);
    else if ((value = readDigits(text, 10)) && *value > quint64(INT64_MAX))
        value.reset();
    if (value && negative)
        value = ~*value + 1; // two's complement, so the low bits are those of the negative
    return value;
}

} // namespace

QRgb EditorColor::parse(const QString& text) {
    QString literal = text.trimmed();
    literal.replace(u'#', QStringLiteral("0xFF"));
    const auto value = readInteger(literal);
    return value ? QRgb(*value & 0xFFFFFFFFu) : invalidColor;
}
