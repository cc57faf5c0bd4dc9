/*
 * Finds the CSS keyword closest to a colour by scanning a keyword table that is built once from
 * Qt's colour names and then reused.
 */
#include "css_color_name.h"

#include <QColor>
#include <QList>
#include <limits>

namespace {

struct Keyword {
    QString name;
    QRgb rgb;
};

// Qt knows the CSS keywords, in alphabetical order; "transparent" is no colour.
const QList<Keyword>& keywords() {
    static const QList<Keyword> list = [] {
        QList<Keyword> found;
        for (const QString& name : QColor::colorNames()) {
            const QColor color = QColor::fromString(name);
            if (color.alpha() == 255)
                found.append({name, color.rgb()});
        }
        return found;
    }();
    return list;
}

// Squared distance orders colours as the true distance would, without a root. Alpha is ignored,
// and the largest result, black to white, is 3 * 255 * 255 = 195075, well within an int.
int squaredDistance(QRgb a, QRgb b) {
    const int red = qRed(a) - qRed(b);
    const int green = qGreen(a) - qGreen(b);
    const int blue = qBlue(a) - qBlue(b);
    return red * red + green * green + blue * blue;
}

} // namespace

QString CssColorName::nearest(QRgb color) {
    const Keyword* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (const Keyword& keyword : keywords()) {
        // The strict comparison keeps the earlier keyword on a tie, so the table's order decides
        // between "gray" and "grey".
        if (const int distance = squaredDistance(color, keyword.rgb); distance < bestDistance) {
            best = &keyword;
            bestDistance = distance;
        }
    }
    return best ? best->name : QString();
}
