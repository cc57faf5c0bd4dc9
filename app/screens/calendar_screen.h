#pragma once

#include <QWidget>

class StoreScope;

// The main screen shown while a user is signed in.
class CalendarScreen : public QWidget {
    Q_OBJECT
public:
    explicit CalendarScreen(StoreScope& stores, QWidget* parent = nullptr);

private:
    StoreScope& m_stores;
};
