/*
 * Shows the user as a strip with avatar, name and email, and opens a popup menu from it. setUser()
 * replaces the user and, when the photo address changed, starts loadPhoto(), which repaints once
 * the picture arrives. Clicks and keys lead to openMenu(), whose route closes with a string value.
 * onMenuClosed() turns that string into the settings callback, the logout callback or the
 * fileActionChosen() signal.
 */
#include "user_header_menu.h"

#include <app/account/account_icons.h>
#include <app/account/user_menu.h>
#include <app/ui/focus_ring.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <app/ui/web_image.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

UserHeaderMenu::UserHeaderMenu(std::optional<AuthUser> user, std::function<void()> onSettings,
                               std::function<void()> onLogout, QWidget* parent)
    : QWidget(parent)
    , m_onSettings(std::move(onSettings))
    , m_onLogout(std::move(onLogout)) {
    setObjectName(QStringLiteral("UserHeaderMenu"));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click opens the menu without leaving a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The first user takes the same path as later ones, so a photo starts loading during
    // construction.
    setUser(std::move(user));
}

void UserHeaderMenu::setUser(std::optional<AuthUser> user) {
    m_user = std::move(user);
    const QString url = m_user ? m_user->photoUrl : QString();
    // The same address keeps the loaded picture and starts no second load; a changed name or email
    // still shows through the update below.
    if (url != m_photoUrl) {
        m_photoUrl = url;
        // Cleared at once, so the new user does not appear with the previous picture while theirs
        // loads; the person icon takes its place.
        m_photo = QImage();
        m_isLoadingPhoto = !url.isEmpty();
        if (m_isLoadingPhoto)
            loadPhoto(url);
    }
    update();
    // The strip's text is painted, not held in a label, so assistive tools have to be told that it
    // changed.
    if (QAccessible::isActive()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

QString UserHeaderMenu::displayName() const {
    return m_user && !m_user->displayName.isEmpty() ? m_user->displayName : QStringLiteral("User");
}

QString UserHeaderMenu::email() const {
    return m_user ? m_user->email : QString();
}

// The address is taken by value: the coroutine outlives the call that started it, and a reference
// could dangle after the wait.
QCoro::Task<> UserHeaderMenu::loadPhoto(QString url) {
    QPointer self(this);
    QImage image;
    try {
        auto load = loadWebImage(QUrl(url));
        image = co_await load;
    } catch (const std::exception& e) {
        // No picture: the person icon stays.
        qCInfo(lcApp) << "avatar not loaded:" << errorText(e);
    }
    // If photo A is still loading when B is requested, A's result no longer matches m_photoUrl and
    // is dropped. The pointer is tested first because m_photoUrl belongs to the widget.
    if (!self || m_photoUrl != url)
        co_return; // gone, or another user's photo was asked for meanwhile
    m_isLoadingPhoto = false;
    // After a failed load the image is null, which paintAvatar() shows as the person icon.
    m_photo = image;
    update();
}

QSize UserHeaderMenu::sizeHint() const {
    // The extra pixel is the divider at the bottom, which paintEvent() keeps out of the content
    // area.
    return {220, Style::avatarSize + 2 * Style::padding + 1};
}

void UserHeaderMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect content = rect().adjusted(0, 0, 0, -1);
    painter.fillRect(
        content, QColor::fromRgba(m_isHovered ? Theme::palette().hover : Theme::palette().card));
    painter.fillRect(QRect(0, height() - 1, width(), 1),
                     QColor::fromRgba(Theme::palette().divider));

    const QRect inner =
        content.adjusted(Style::padding, Style::padding, -Style::padding, -Style::padding);
    // QRect::center() rounds down for even sizes, hence the + 1: in a box 40 high starting at 0
    // the centre is 19, and a 40 px avatar lands at 19 - 20 + 1 = 0.
    const QRect avatar(inner.left(), inner.center().y() - Style::avatarSize / 2 + 1,
                       Style::avatarSize, Style::avatarSize);
    paintAvatar(painter, avatar);

    // right() is the last pixel inside the rectangle, so + 1 sets the chevron flush: with right 99
    // and size 20 it covers 80 to 99.
    const QRect chevron(inner.right() - Style::chevronSize + 1,
                        inner.center().y() - Style::chevronSize / 2 + 1, Style::chevronSize,
                        Style::chevronSize);
    AccountIcons::paint(painter, AccountIcons::Icon::ChevronDown, chevron,
                        QColor::fromRgba(m_isHovered ? Theme::palette().textMedium
                                                     : Theme::palette().textDisabled));

    const int textLeft = avatar.right() + 1 + Style::textGap;
    const int textWidth = chevron.left() - 4 - textLeft;
    const QFont nameFont = Theme::font(Style::nameFontSize, QFont::DemiBold);
    const QFont emailFont = Theme::font(Style::emailFontSize);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics emailMetrics(emailFont);
    // Name and email are centred as one block. An empty email keeps its line height, so the name
    // does not shift.
    const int blockHeight = nameMetrics.height() + Style::lineGap + emailMetrics.height();
    const int top = inner.center().y() + 1 - blockHeight / 2;
    painter.setFont(nameFont);
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    painter.drawText(QRect(textLeft, top, textWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(displayName(), Qt::ElideRight, textWidth));
    painter.setFont(emailFont);
    painter.setPen(QColor::fromRgba(Theme::palette().textMuted));
    painter.drawText(QRect(textLeft, top + nameMetrics.height() + Style::lineGap, textWidth,
                           emailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     emailMetrics.elidedText(email(), Qt::ElideRight, textWidth));
    if (hasFocus())
        FocusRing::paint(painter, QRectF(content).adjusted(2, 2, -2, -2), Style::focusRadius);
}

void UserHeaderMenu::paintAvatar(QPainter& painter, const QRect& box) const {
    QPainterPath circle;
    circle.addEllipse(QRectF(box));
    painter.fillPath(circle, QColor::fromRgba(Theme::palette().avatar));
    // Covers a user without a photo, one still loading and a failed load alike.
    if (m_photo.isNull()) {
        const QRectF icon(box.center().x() - Style::personIconSize / 2.0 + 0.5,
                          box.center().y() - Style::personIconSize / 2.0 + 0.5,
                          Style::personIconSize, Style::personIconSize);
        AccountIcons::paint(painter, AccountIcons::Icon::Person, icon,
                            QColor::fromRgba(Theme::palette().accent));
        return;
    }
    // Scaled to cover the circle, centred, clipped to it.
    const QSizeF covered =
        QSizeF(m_photo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A photo of 200 by 100 for a 40 by 40 box has been scaled to 80 by 40; centring it lets the
    // clip cut 20 px from each side.
    QRectF target(QPointF(), covered);
    target.moveCenter(QRectF(box).center());
    // The clip must not outlast this method, because paintEvent() goes on to draw the chevron and
    // texts with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(circle);
    painter.drawImage(target, m_photo);
    painter.restore();
}

void UserHeaderMenu::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void UserHeaderMenu::leaveEvent(QEvent*) {
    setHovered(false);
}

void UserHeaderMenu::setHovered(bool hovered) {
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    update();
}

void UserHeaderMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openMenu();
}

void UserHeaderMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        openMenu(true);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void UserHeaderMenu::openMenu(bool fromKeyboard) {
    OverlayHost* host = OverlayHost::of(this);
    // A second click or key press while the menu is open does not stack another one.
    if (!host || (m_menuRoute && m_menuRoute->isOpen()))
        return;
    auto* menu = new UserMenu;
    // Goes through global coordinates because the popup is placed in the host's. The offset is
    // measured from the top of this strip.
    QPoint below = host->mapFromGlobal(mapToGlobal(QPoint(0, Style::menuOffset)));
    // Like every menu, it keeps a little space from the window's edge.
    below.setX(qMax(below.x(), Style::menuWindowMargin));
    m_menuRoute = host->showPopup(menu, below);
    // The lambdas capture this local and not the member, which a later menu will overwrite.
    OverlayRoute* route = m_menuRoute;
    // A choice closes the route with its value and a dismissal closes it without one; both arrive
    // in onMenuClosed() through the closed signal.
    connect(menu, &UserMenu::chosen, route, [route](const QString& value) { route->close(value); });
    connect(menu, &UserMenu::dismissed, route, [route] { route->close(); });
    connect(route, &OverlayRoute::closed, this, &UserHeaderMenu::onMenuClosed);
    if (fromKeyboard)
        menu->highlight(0);
}

void UserHeaderMenu::onMenuClosed(const QVariant& value) {
    // An invalid value converts to an empty string, which matches no branch, so nothing runs.
    const QString chosen = value.toString();
    // The actions open dialogs or end the session: run them after the menu's own event
    // handling has returned.
    std::function<void()> action;
    // These two strings have to match the values UserMenu emits; any other text that is not empty
    // is passed on as a file action.
    if (chosen == QLatin1String("settings"))
        action = m_onSettings;
    else if (chosen == QLatin1String("logout"))
        action = m_onLogout;
    else if (!chosen.isEmpty())
        action = [this, chosen] { emit fileActionChosen(chosen); };
    // An empty callback is skipped, so either constructor function may be left unset. With this
    // widget as context, the action is dropped if the widget is destroyed before the timer fires.
    if (action)
        QTimer::singleShot(0, this, action);
}
