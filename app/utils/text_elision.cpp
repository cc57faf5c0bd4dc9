#include "text_elision.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <cmath>

namespace {

const QChar ellipsis(0x2026);
// A character the user sees is a few pixels wide, and even an emoji sequence of many code
// units is about as wide as it has units: one unit per pixel is more than can ever show.
constexpr qsizetype unitsPerPixel = 1;
constexpr qsizetype spareUnits = 16;

qsizetype unitsFor(qreal width) {
    return qsizetype(std::ceil(qMax<qreal>(0, width))) * unitsPerPixel + spareUnits;
}

} // namespace

namespace TextElision {

QString shownPart(const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength)
        return text;
    // The finder looks only at the part around the cut, never at the whole text.
    const QStringView around = QStringView(text).left(maxLength + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), around.size());
    finder.setPosition(maxLength);
    const qsizetype cut =
        finder.isAtBoundary() ? maxLength : qMax<qsizetype>(0, finder.toPreviousBoundary());
    return text.left(cut) + ellipsis;
}

QString elideRight(const QFontMetrics& metrics, const QString& text, int width) {
    return metrics.elidedText(shownPart(text, unitsFor(width)), Qt::ElideRight, width);
}

QString elideRight(const QFontMetricsF& metrics, const QString& text, qreal width) {
    return metrics.elidedText(shownPart(text, unitsFor(width)), Qt::ElideRight, width);
}

} // namespace TextElision
