#pragma once

#include <app/account/user_header_menu.h>

#include <qcoro/qcorotask.h>

class StoreScope;

// The user header of the calendar panel, wired to the stores: it follows the signed-in user,
// opens Settings, and asks before it signs out.
class AccountHeader : public UserHeaderMenu {
    Q_OBJECT
public:
    struct Style {};

    explicit AccountHeader(StoreScope& stores, QWidget* parent = nullptr);

    // Asks, then clears the events store, then the calendars store, then signs out.
    QCoro::Task<> confirmLogout();
    void showSettings();

private:
    StoreScope& m_stores;
};
