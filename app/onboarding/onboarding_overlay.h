#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class CrossFadeSwitcher;
class EventsProvider;
class PluginRegistry;
class QLabel;
class QPushButton;
class StoreScope;
class TemplateChip;
class WeekOptionTile;

// The first-run guide over the calendar screen: a welcome, the week start and the
// starter calendars, which it creates with sample events before it reports completion.
class OnboardingOverlay : public QWidget {
    Q_OBJECT
public:
    struct StarterCalendar {
        QString id;
        QString name;
        QString emoji;
        QRgb color;
    };
    struct SampleEvent {
        QString title;
        QString emoji;
        int days;                    // after today
        std::optional<int> duration; // days after the start; none: a one-day event
    };
    static const QList<StarterCalendar>& starterCalendars();
    static QList<SampleEvent> samplesFor(const QString& templateId);

    // The completion flag of one user, kept in the machine's preference store.
    static QString getKey(const QString& userId);
    static QCoro::Task<bool> shouldShow(PluginRegistry& registry);
    static QCoro::Task<> markComplete(PluginRegistry& registry);
    static QString colorToHex(QRgb color);

    OnboardingOverlay(StoreScope& stores, std::function<void()> onComplete,
                      QWidget* parent = nullptr);

    int currentStep() const { return m_currentStep; }
    bool isCreating() const { return m_isCreating; }
    bool weekStartsOnMonday() const { return m_weekStartsOnMonday; }
    QStringList selectedTemplateIds() const { return m_selectedTemplateIds; }

    void nextStep();
    void previousStep();
    void setWeekStartsOnMonday(bool monday);
    void toggleTemplate(const QString& templateId);
    QCoro::Task<> completeOnboarding();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab stays inside the guide: it cannot be left before it is completed.
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> createSampleEvents(EventsProvider& events, QString calendarId, QString userId,
                                     QString templateId, QRgb color);
    QCoro::Task<> createChosenCalendars(QString userId, QStringList* shownIds);

    void showStep();
    QWidget* buildStepContent();
    QWidget* buildWelcomeStep();
    QWidget* buildWeekStartStep();
    WeekOptionTile* buildWeekOption(const QString& label, bool monday);
    QWidget* buildCalendarsStep();
    QWidget* buildFeatureRow(int icon, const QString& text);
    QPushButton* buildButton(const QString& label, bool filled, int pixelSize = 15);
    void refreshCalendarsStep();
    void placeCard();

    StoreScope& m_stores;
    std::function<void()> m_onComplete;
    int m_currentStep = 0;
    bool m_isCreating = false;
    bool m_weekStartsOnMonday = false;
    QStringList m_selectedTemplateIds;

    // What this overlay already created, so that a retry after a failure creates only what
    // is still missing instead of the user's calendars and events a second time.
    QHash<QString, QString> m_createdCalendarIds; // template id -> calendar id
    QHash<QString, int> m_createdSampleCounts;    // template id -> samples created

    QWidget* m_card = nullptr;
    QWidget* m_progress = nullptr;
    CrossFadeSwitcher* m_steps = nullptr;
    QList<WeekOptionTile*> m_weekTiles;
    QList<TemplateChip*> m_chips;
    QPointer<QLabel> m_selectHint;
    QPointer<QPushButton> m_createButton;
    QPointer<QWidget> m_createSpinner;
};
