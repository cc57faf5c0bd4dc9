#include "account_header.h"

#include <app/account/settings_dialog.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/ui/alert_question.h>
#include <app/ui/overlay_host.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

AccountHeader::AccountHeader(StoreScope& stores, QWidget* parent)
    : UserHeaderMenu(
          stores.auth().user(), [this] { showSettings(); }, [this] { confirmLogout(); }, parent)
    , m_stores(stores) {
    connect(&m_stores.auth(), &AuthProvider::changed, this,
            [this] { setUser(m_stores.auth().user()); });
}

void AccountHeader::showSettings() {
    if (auto* host = OverlayHost::of(this))
        host->showModal(new SettingsDialog(m_stores));
}

QCoro::Task<> AccountHeader::confirmLogout() {
    QPointer self(this);
    auto ask = AlertQuestion::ask(
        this, QStringLiteral("Sign Out"), QStringLiteral("Are you sure you want to sign out?"),
        {{QStringLiteral("Cancel"), Theme::palette().textSecondary},
         {QStringLiteral("Sign Out"), Theme::palette().dangerText, true}});
    const int answer = co_await ask;
    if (!self || answer != 1)
        co_return;
    // The stores outlive this header, which goes with the calendar screen once nobody is
    // signed in: nothing below touches the header after the sign-out starts.
    StoreScope& stores = m_stores;
    stores.events().clear();
    stores.calendars().clear();
    try {
        auto signOut = stores.auth().signOut();
        co_await signOut;
    } catch (const std::exception& error) {
        // The stores are already empty; there is nothing to show the user.
        qCWarning(lcAuth) << "Sign-out failed:" << errorText(error);
    }
}
