#include "calendar_screen.h"

#include <app/main.h>

CalendarScreen::CalendarScreen(StoreScope& stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores) {
    setObjectName(QStringLiteral("CalendarScreen"));
}
