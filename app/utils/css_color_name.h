#pragma once

#include <QRgb>
#include <QString>

// The CSS colour keywords ("cornflowerblue"), for programs that show a colour by its name,
// such as the iCalendar COLOR property.
namespace CssColorName {

// The keyword nearest to `color` (the smallest distance in RGB); on a tie between keywords
// of one colour ("gray" and "grey"), the first in alphabetical order.
QString nearest(QRgb color);

} // namespace CssColorName
