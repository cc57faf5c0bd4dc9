/*
 * Shows or hides one fixed line of text as reachability changes, and hands the connection state's
 * notices to the snack bar whether or not that line is visible.
 */
#include "connection_banner.h"

#include <app/services/connection_state.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/ui/style/type_scale.h>

ConnectionBanner::ConnectionBanner(ConnectionState* state, QWidget* parent)
    : QLabel(offlineText, parent) {
    setObjectName(QStringLiteral("connectionBanner"));
    setAccessibleName(offlineText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFont(Theme::font(TypeScale::label, QFont::Medium));
    const Theme::Palette& palette = Theme::palette();
    // These colours are fixed as text at construction, while a notice reads its colour from the
    // palette when it arrives.
    setStyleSheet(QStringLiteral("QLabel#connectionBanner { background: %1; color: %2; "
                                 "padding: 8px 16px; border-bottom: 1px solid %3; }")
                      .arg(StyleSheet::color(palette.secondaryContainer),
                           StyleSheet::color(palette.onSecondaryContainer),
                           StyleSheet::color(palette.outlineVariant)));
    // Without a state nothing below runs, so this is what keeps the banner hidden.
    hide();
    if (!state)
        return;
    connect(state, &ConnectionState::reachabilityChanged, this, &ConnectionBanner::follow);
    connect(state, &ConnectionState::notice, this, [this](const QString& message) {
        showAppSnackBar(this, message, QColor::fromRgba(Theme::palette().noticeBackground),
                        noticeMs);
    });
    // Takes the state as it is now: if already unreachable, false shows the banner without waiting
    // for a signal.
    follow(state->isReachable());
}

void ConnectionBanner::follow(bool reachable) {
    setVisible(!reachable);
}
