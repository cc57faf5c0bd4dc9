#pragma once

#include <app/ui/style/type_scale.h>

#include <app/providers/settings_provider.h>
#include <app/ui/alert_card.h>

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class SegmentedChoice;
class StoreScope;

// The settings window: the weekday weeks start on, whether week numbers show, the appearance
// (light, dark or like the desktop), "About" with the app's version, and the way to delete the
// account. The choices live in the settings store; the dialog follows the store while it is open.
class SettingsDialog : public AlertCard {
    Q_OBJECT
public:
    struct Style {
        static constexpr int maxWidth = 512; // room for the three appearance segments
        static constexpr int titleFontSize = TypeScale::title;
        static constexpr int rowHeight = 56;
        static constexpr int rowInset = 8;
        static constexpr int rowIconSize = 22;
        static constexpr int rowIconGap = 16;
        static constexpr int rowFontSize = 15;
        static constexpr int versionFontSize = 14;
        static constexpr int deleteFontSize = TypeScale::label;
        static constexpr int aboutWidth = 360;
    };

    explicit SettingsDialog(StoreScope& stores, QWidget* parent = nullptr);

    // "1.2.0+7", or "1.2.0" when the build number is empty; "..." stands in for a
    // version that has not arrived.
    static QString fullVersion(const std::optional<QString>& version, const QString& buildNumber);

    // "v" and the version, or "v..." while it has not arrived.
    QString versionText() const;

    // Closes this dialog and opens the About alert.
    void showAbout();
    // Opens the account deletion dialog above this one; a click outside does not close it.
    void confirmDeleteAccount();

private:
    QWidget* buildTitleRow();
    QWidget* buildWeekStartRow();
    QWidget* buildWeekNumbersRow();
    QWidget* buildAppearanceRow();
    QWidget* buildAboutRow();
    QWidget* buildDeleteButton();
    void readVersion();
    void rebuild();
    QCoro::Task<> setWeekStart(bool monday);
    QCoro::Task<> setWeekNumbers(bool shown);
    QCoro::Task<> setAppearance(SettingsProvider::Appearance appearance);
    static int segmentOfAppearance(SettingsProvider::Appearance appearance);
    static SettingsProvider::Appearance appearanceOfSegment(int segment);

    StoreScope& m_stores;
    SettingsProvider& m_settings;
    std::optional<QString> m_version; // unset until the version information arrived
    QString m_buildNumber;
    SegmentedChoice* m_weekStart = nullptr;
    SegmentedChoice* m_weekNumbers = nullptr;
    SegmentedChoice* m_appearance = nullptr;
    QLabel* m_versionLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};
