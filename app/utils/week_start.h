#pragma once

#include <QDate>

// Where a day sits in its week, for the two week starts the program knows: Sunday (the
// default) and Monday. Month grids use it for their blank leading cells.
namespace WeekStart {

// 0 on the first day of the week, 6 on the last.
int dayIndex(const QDate& day, bool weekStartsOnMonday);
// The first day of the week that holds `day`.
QDate firstDay(const QDate& day, bool weekStartsOnMonday);

} // namespace WeekStart
