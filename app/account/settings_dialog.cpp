/*
 * Builds the settings card row by row and keeps its three segmented choices in step with the
 * settings store. A chosen segment goes to a setter coroutine that writes to the store; the
 * store's changed signal then runs rebuild(), which moves the selection. The About row and the
 * delete button open further cards through the overlay host. Both stores and settings are held by
 * reference, so they must outlive the dialog.
 */
#include "settings_dialog.h"

#include <app/account/account_icons.h>
#include <app/account/delete_account_confirm_dialog.h>
#include <app/account/segmented_choice.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/app_info.h>
#include <app/ui/overlay_host.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/errors.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Ends in a space because showAbout() appends the version directly.
const QString aboutText = QStringLiteral("A beautiful year-view calendar app.\n\nVersion ");

// The label is created without a parent; the layout it is added to gives it one.
QLabel* textLabel(const QString& text, int pixelSize, Theme::Role color,
                  QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text);
    label->setFont(Theme::font(pixelSize, weight));
    Theme::setWidgetColor(label, QPalette::WindowText, color);
    return label;
}

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain widget does not fill its background by itself; with this set, the Window colour
    // below becomes the visible line.
    line->setAutoFillBackground(true);
    Theme::setWidgetColor(line, QPalette::Window, &Theme::Palette::divider);
    return line;
}

// A row's icon, drawn again when the theme changes.
QLabel* rowIcon(AccountIcons::Icon icon, int size) {
    // The invalid colour is a placeholder: the callback below replaces the pixmap and looks up the
    // palette each time it runs.
    auto* label = AccountIcons::iconLabel(icon, QColor(), size);
    Theme::follow(label, [label, icon, size] {
        const QColor color = QColor::fromRgba(Theme::palette().textMedium);
        // Asks for twice the pixels to stay sharp on dense screens: a size of 22 requests a 44 px
        // image shown at 22.
        label->setPixmap(AccountIcons::icon(icon, color, size).pixmap(QSize(size, size), 2.0));
    });
    return label;
}

// A settings row that reacts to the pointer and runs an action when clicked.
class TappableRow : public QWidget {
public:
    explicit TappableRow(std::function<void()> onTap)
        : m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The shade depends on where the pointer is at paint time, which is why entering and
        // leaving both ask for a repaint.
        if (!underMouse())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::palette().onSurface, 0.05));
        // Four pixels are left free above and below, so a 56 px row gets a shade 48 px high that
        // stays clear of the dividers.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 4, 0, -4), 8, 8);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Moving off the row before releasing cancels the click. The zero timer lets this handler
        // return before the action runs, and with the row as its context the call is dropped if
        // the row is destroyed first.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            QTimer::singleShot(0, this, m_onTap); // the action closes the dialog
    }

private:
    std::function<void()> m_onTap;
};

// Installs the layout on the row and returns it, so that the caller can append its control after
// the icon and title.
QHBoxLayout* rowLayout(QWidget* row, AccountIcons::Icon icon, const QString& title) {
    using Style = SettingsDialog::Style;
    row->setFixedHeight(Style::rowHeight);
    auto* layout = new QHBoxLayout(row);
    // Inset so that the hover shade of a tappable row has room around the content.
    layout->setContentsMargins(Style::rowInset, 0, Style::rowInset, 0);
    layout->setSpacing(Style::rowIconGap);
    layout->addWidget(rowIcon(icon, Style::rowIconSize));
    // The stretch gives the title the spare width, which pushes whatever the caller appends to the
    // right edge.
    layout->addWidget(textLabel(title, Style::rowFontSize, &Theme::Palette::textPrimary), 1);
    return layout;
}

} // namespace

SettingsDialog::SettingsDialog(StoreScope& stores, QWidget* parent)
    : AlertCard(Style::maxWidth, parent)
    , m_stores(stores)
    , m_settings(stores.settings()) {
    setObjectName(QStringLiteral("SettingsDialog"));
    // Must come before buildAboutRow(), which writes the version into its label once; rebuild()
    // does not refresh it.
    readVersion();
    body()->addWidget(buildTitleRow());
    body()->addSpacing(8);
    body()->addWidget(divider());
    body()->addWidget(buildWeekStartRow());
    body()->addWidget(divider());
    body()->addWidget(buildWeekNumbersRow());
    body()->addWidget(divider());
    body()->addWidget(buildAppearanceRow());
    body()->addWidget(divider());
    body()->addWidget(buildAboutRow());
    body()->addSpacing(12);
    body()->addWidget(buildDeleteButton(), 0, Qt::AlignHCenter);
    // Connected and run after the rows are built, because rebuild() dereferences the three choices
    // they create.
    connect(&m_settings, &SettingsProvider::changed, this, &SettingsDialog::rebuild);
    rebuild();
}

QString SettingsDialog::fullVersion(const std::optional<QString>& version,
                                    const QString& buildNumber) {
    const QString shown = version.value_or(QStringLiteral("..."));
    // The build number is added even when the version is unset, so an unset version with build 7
    // reads "...+7".
    return buildNumber.isEmpty() ? shown : shown + u'+' + buildNumber;
}

// Leaves out the build number, which appears in the About alert instead.
QString SettingsDialog::versionText() const {
    return u'v' + m_version.value_or(QStringLiteral("..."));
}

void SettingsDialog::readVersion() {
    // The values never change while the app runs; without the information the row keeps
    // "v...".
    if (const AppInfo* info = m_stores.settings().appInfo()) {
        m_version = info->version();
        m_buildNumber = info->buildNumber();
    }
}

QWidget* SettingsDialog::buildTitleRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = textLabel(QStringLiteral("Settings"), Style::titleFontSize,
                            &Theme::Palette::onSurface, QFont::Bold);
    layout->addWidget(title, 1);
    m_closeButton = new QPushButton;
    m_closeButton->setObjectName(QStringLiteral("SettingsClose"));
    m_closeButton->setIconSize(QSize(20, 20));
    m_closeButton->setFixedSize(36, 36);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setToolTip(QStringLiteral("Close"));
    // The button shows an icon and no text, so the tooltip also serves as its name for screen
    // readers.
    m_closeButton->setAccessibleName(m_closeButton->toolTip());
    // Icon and style sheet hold fixed colour values, so both are made again when the theme
    // changes.
    Theme::follow(m_closeButton, [button = m_closeButton] {
        button->setIcon(AccountIcons::icon(AccountIcons::Icon::Close,
                                           QColor::fromRgba(Theme::palette().textMedium), 20));
        // The radius of 18 is half the fixed size of 36, which makes the hover shade a circle.
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { border: none; border-radius: 18px; background: transparent; }"
                "QPushButton:hover { background: %1; }")
                .arg(StyleSheet::color(Theme::palette().onSurface, 0.08)));
    });
    connect(m_closeButton, &QPushButton::clicked, this, &SettingsDialog::closeRoute);
    layout->addWidget(m_closeButton);
    return row;
}

QWidget* SettingsDialog::buildWeekStartRow() {
    auto* row = new QWidget;
    QHBoxLayout* layout =
        rowLayout(row, AccountIcons::Icon::Calendar, QStringLiteral("Week starts on"));
    m_weekStart = new SegmentedChoice({QStringLiteral("Sun"), QStringLiteral("Mon")});
    m_weekStart->setObjectName(QStringLiteral("WeekStartChoice"));
    // Segment 0 is Sunday (false), segment 1 Monday (true).
    connect(m_weekStart, &SegmentedChoice::chosen, this,
            [this](int segment) { setWeekStart(segment == 1); });
    layout->addWidget(m_weekStart);
    return row;
}

QWidget* SettingsDialog::buildWeekNumbersRow() {
    auto* row = new QWidget;
    QHBoxLayout* layout =
        rowLayout(row, AccountIcons::Icon::Calendar, QStringLiteral("Show week numbers"));
    m_weekNumbers = new SegmentedChoice({QStringLiteral("Off"), QStringLiteral("On")});
    m_weekNumbers->setObjectName(QStringLiteral("WeekNumbersChoice"));
    m_weekNumbers->setAccessibleName(QStringLiteral("Show week numbers"));
    // Segment 0 is Off and segment 1 is On, the same mapping rebuild() uses in the other
    // direction. The returned task is dropped here; a QCoro task starts at once and runs on
    // without its handle.
    connect(m_weekNumbers, &SegmentedChoice::chosen, this,
            [this](int segment) { setWeekNumbers(segment == 1); });
    layout->addWidget(m_weekNumbers);
    return row;
}

QWidget* SettingsDialog::buildAppearanceRow() {
    // The title above the choice: three segments do not fit beside it.
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    // No side margins here, since rowLayout() already insets the title row. The bottom margin
    // keeps the choice off the divider below.
    column->setContentsMargins(0, 0, 0, Style::rowInset);
    column->setSpacing(0);
    auto* titleRow = new QWidget;
    rowLayout(titleRow, AccountIcons::Icon::Gear, QStringLiteral("Appearance"));
    column->addWidget(titleRow);
    // The order of these labels is the mapping used by segmentOfAppearance() and
    // appearanceOfSegment(); change the three together.
    m_appearance = new SegmentedChoice(
        {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Like the desktop")});
    m_appearance->setObjectName(QStringLiteral("AppearanceChoice"));
    m_appearance->setAccessibleName(QStringLiteral("Appearance"));
    connect(m_appearance, &SegmentedChoice::chosen, this,
            [this](int segment) { setAppearance(appearanceOfSegment(segment)); });
    column->addWidget(m_appearance, 0, Qt::AlignRight);
    return row;
}

QWidget* SettingsDialog::buildAboutRow() {
    auto* row = new TappableRow([this] { showAbout(); });
    row->setObjectName(QStringLiteral("AboutRow"));
    QHBoxLayout* layout = rowLayout(row, AccountIcons::Icon::Info, QStringLiteral("About"));
    m_versionLabel = textLabel(versionText(), Style::versionFontSize, &Theme::Palette::textMuted);
    layout->addWidget(m_versionLabel);
    return row;
}

QWidget* SettingsDialog::buildDeleteButton() {
    m_deleteButton = new QPushButton(QStringLiteral("Delete Account"));
    m_deleteButton->setObjectName(QStringLiteral("DeleteAccountButton"));
    m_deleteButton->setCursor(Qt::PointingHandCursor);
    m_deleteButton->setFont(Theme::font(Style::deleteFontSize, QFont::Medium));
    Theme::follow(m_deleteButton, [button = m_deleteButton] {
        // Muted at rest; the danger colours appear under the pointer.
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                           " border-radius: 18px; padding: 0 16px; min-height: 36px; }"
                           "QPushButton:hover { color: %2; background: %3; }")
                .arg(StyleSheet::color(Theme::palette().textMuted),
                     StyleSheet::color(Theme::palette().dangerText),
                     StyleSheet::color(Theme::palette().danger, 0.06)));
    });
    connect(m_deleteButton, &QPushButton::clicked, this, &SettingsDialog::confirmDeleteAccount);
    return m_deleteButton;
}

// Copies the store's state into the choices. setSelected() emits nothing and ignores an unchanged
// index, so this can run on each store change without writing back.
void SettingsDialog::rebuild() {
    m_weekStart->setSelected(m_settings.weekStartsOnMonday() ? 1 : 0);
    m_weekNumbers->setSelected(m_settings.showWeekNumbers() ? 1 : 0);
    m_appearance->setSelected(segmentOfAppearance(m_settings.appearance()));
}

// The segments in the order shown: Light, Dark, Like the desktop.
int SettingsDialog::segmentOfAppearance(SettingsProvider::Appearance appearance) {
    switch (appearance) {
    case SettingsProvider::Appearance::Light:
        return 0;
    case SettingsProvider::Appearance::Dark:
        return 1;
    case SettingsProvider::Appearance::Desktop:
        // Desktop leaves the switch and takes the final return. Without a default case, a compiler
        // can warn when a new appearance is not handled here.
        break;
    }
    return 2;
}

// The inverse of segmentOfAppearance(): 0 is Light, 1 is Dark and any other index is Desktop.
SettingsProvider::Appearance SettingsDialog::appearanceOfSegment(int segment) {
    if (segment == 0)
        return SettingsProvider::Appearance::Light;
    if (segment == 1)
        return SettingsProvider::Appearance::Dark;
    return SettingsProvider::Appearance::Desktop;
}

QCoro::Task<> SettingsDialog::setAppearance(SettingsProvider::Appearance appearance) {
    // The dialog can be destroyed while the save is awaited. The coroutine still resumes then, so
    // `this` may be used after the wait only if this pointer is still set.
    QPointer self(this);
    // The caller drops the task, so an exception that left this function would reach nobody; a
    // failure of the call or of the wait is handled here.
    try {
        auto store = m_settings.setAppearance(appearance);
        co_await store;
    } catch (const std::exception& e) {
        if (self)
            showErrorSnackBar(this,
                              QStringLiteral("Could not save the appearance: ") + errorText(e));
    }
}

QCoro::Task<> SettingsDialog::setWeekStart(bool monday) {
    QPointer self(this);
    try {
        // The store changes at once (the grids redraw); this waits for it to be kept.
        auto store = m_settings.setWeekStartsOnMonday(monday);
        // A failed save does not move the segment back from here; what it shows still comes from
        // the store through rebuild().
        co_await store;
    } catch (const std::exception& e) {
        if (self)
            showErrorSnackBar(this,
                              QStringLiteral("Could not save the week start: ") + errorText(e));
    }
}

QCoro::Task<> SettingsDialog::setWeekNumbers(bool shown) {
    QPointer self(this);
    try {
        auto store = m_settings.setShowWeekNumbers(shown);
        co_await store;
    } catch (const std::exception& e) {
        // Once the dialog is gone there is nothing to attach the message to, and the failure goes
        // unreported.
        if (self)
            showErrorSnackBar(this,
                              QStringLiteral("Could not save the week numbers: ") + errorText(e));
    }
}

void SettingsDialog::showAbout() {
    // The host is looked up and the version text built before the dialog closes, so the steps
    // after closeRoute() do not depend on it still being in the overlay.
    OverlayHost* host = OverlayHost::of(this);
    const QString version = fullVersion(m_version, m_buildNumber);
    closeRoute();
    // Without a host the dialog still closes, but no alert follows.
    if (!host)
        return;
    auto* about = new AlertCard(Style::aboutWidth);
    about->setObjectName(QStringLiteral("AboutAlert"));
    about->body()->addWidget(AlertCard::buildTitle(QStringLiteral("Lumera")));
    about->body()->addSpacing(16);
    // With version 1.2.0 and build 7, the last line reads "Version 1.2.0+7".
    QWidget* text = AlertCard::buildText(aboutText + version);
    text->setObjectName(QStringLiteral("AboutText"));
    about->body()->addWidget(text);
    QPushButton* ok =
        about->addAction(QStringLiteral("OK"), QColor::fromRgba(Theme::palette().accent), true);
    // The alert is both context and receiver, so the button does not refer to the settings dialog,
    // which is closing by now.
    connect(ok, &QPushButton::clicked, about, &AlertCard::closeRoute);
    host->showModal(about);
}

void SettingsDialog::confirmDeleteAccount() {
    OverlayHost* host = OverlayHost::of(this);
    if (!host)
        return;
    // route() is this dialog's own route. It is handed over because the settings dialog stays open
    // underneath and has to be closed from there once the account is gone.
    auto* dialog = new DeleteAccountConfirmDialog(m_stores.events(), m_stores.calendars(),
                                                  m_stores.auth(), route());
    host->showModal(dialog, /*dismissible=*/false);
}
