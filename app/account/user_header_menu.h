#pragma once

#include <app/ui/style/type_scale.h>

#include <app/services/auth_service.h>

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class OverlayRoute;

// Who is signed in, at the top of the calendar panel: avatar, name and e-mail. The whole
// header is a button that opens the user menu ("Settings", the calendar file items, "Sign Out").
class UserHeaderMenu : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int padding = 12;
        static constexpr int avatarSize = 36;
        static constexpr int personIconSize = 20;
        static constexpr int textGap = 10;
        static constexpr int chevronSize = 18;
        static constexpr int nameFontSize = TypeScale::label;
        static constexpr int emailFontSize = TypeScale::tiny;
        static constexpr int lineGap = 2;
        static constexpr int menuOffset = 60; // the menu opens this far below the top-left
        static constexpr int menuWindowMargin = 8;
        static constexpr int focusRadius = 8;
    };

    UserHeaderMenu(std::optional<AuthUser> user, std::function<void()> onSettings,
                   std::function<void()> onLogout, QWidget* parent = nullptr);

    // The panel hands over the user again whenever the authentication store notifies.
    void setUser(std::optional<AuthUser> user);

    // What the two lines show.
    QString displayName() const;
    QString email() const;
    // The loaded photo; null while there is none (the person icon shows instead).
    QImage photo() const { return m_photo; }
    bool isLoadingPhoto() const { return m_isLoadingPhoto; }
    bool isHovered() const { return m_isHovered; }
    // The open menu's route, or nullptr.
    OverlayRoute* menuRoute() const { return m_menuRoute; }

    // Opened from the keyboard, the menu starts on its first item.
    void openMenu(bool fromKeyboard = false);

    QSize sizeHint() const override;

signals:
    // "import", "export" or "print" was chosen; runs after the menu has closed.
    void fileActionChosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovered(bool hovered);
    QCoro::Task<> loadPhoto(QString url);
    void paintAvatar(QPainter& painter, const QRect& box) const;
    void onMenuClosed(const QVariant& value);

    std::optional<AuthUser> m_user;
    std::function<void()> m_onSettings;
    std::function<void()> m_onLogout;
    QString m_photoUrl; // the address m_photo came from, or is being loaded from
    QImage m_photo;
    bool m_isLoadingPhoto = false;
    bool m_isHovered = false;
    QPointer<OverlayRoute> m_menuRoute;
};
