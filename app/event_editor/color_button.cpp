#include "color_button.h"

#include <app/event_editor/color_palette_popup.h>
#include <app/ui/overlay_host.h>
#include <app/utils/theme.h>

#include <QPainter>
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

ColorButton::ColorButton(QWidget* parent)
    : ChooserButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &ChooserButton::clicked, this, &ColorButton::togglePicker);
}

ColorButton::~ColorButton() {
    closePicker();
}

void ColorButton::setColors(QStringList colors) {
    m_colors = std::move(colors);
}

void ColorButton::setSelectedColor(QString color) {
    if (m_selectedColor == color)
        return;
    m_selectedColor = std::move(color);
    update();
}

QRgb ColorButton::parseColor(const QString& text) {
    QString literal = text.trimmed();
    literal.replace(u'#', QStringLiteral("0xFF"));
    const auto value = readInteger(literal);
    return value ? QRgb(*value & 0xFFFFFFFFu) : invalidColor;
}

bool ColorButton::isPickerOpen() const {
    return m_route && m_route->isOpen();
}

ColorPalettePopup* ColorButton::popup() const {
    return isPickerOpen() ? m_popup.get() : nullptr;
}

void ColorButton::togglePicker() {
    if (isPickerOpen()) {
        closePicker();
        return;
    }
    auto* host = OverlayHost::of(this);
    if (!host)
        return;
    const QRect button = rectIn(host);
    m_popup = new ColorPalettePopup(m_colors, m_selectedColor);
    connect(m_popup, &ColorPalettePopup::chosen, this, [this](const QString& color) {
        closePicker();
        // Last, since the host may rebuild or drop this button when it takes the colour.
        emit changed(color);
    });
    connect(m_popup, &ColorPalettePopup::dismissed, this, &ColorButton::closePicker);
    m_route = host->showPopup(m_popup, button.topLeft() +
                                           QPoint(-popupShiftLeft, button.height() + popupGap));
    m_popup->setFocus(Qt::PopupFocusReason);
}

void ColorButton::closePicker() {
    if (auto* route = m_route.get()) {
        m_route = nullptr;
        route->close();
    }
}

void ColorButton::paintContent(QPainter& painter, const QRect& area) {
    QRectF dot(0, 0, dotSize, dotSize);
    dot.moveCenter(QRectF(area).center());
    dot.moveLeft(area.left());
    painter.setPen(QPen(Theme::withOpacity(Theme::shadow, 0.12), 1));
    painter.setBrush(QColor::fromRgba(parseColor(m_selectedColor)));
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
}
