#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class CalendarsStep;
class CrossFadeSwitcher;
class FirstRunSetup;
class StoreScope;
class WeekStartStep;

// The first-run guide over the calendar screen: a welcome, the week start and the
// starter calendars, which it creates with sample events before it reports completion.
class OnboardingOverlay : public QWidget {
    Q_OBJECT
public:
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
    void focusInEvent(QFocusEvent* event) override;
    // Tab stays inside the guide: it cannot be left before it is completed.
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showStep();
    QWidget* buildStep();
    void refreshCalendarsStep();
    void placeCard();

    FirstRunSetup* m_setup;
    std::function<void()> m_onComplete;
    int m_currentStep = 0;
    bool m_isCreating = false;
    bool m_weekStartsOnMonday = false;
    QStringList m_selectedTemplateIds;

    QWidget* m_card = nullptr;
    QWidget* m_progress = nullptr;
    CrossFadeSwitcher* m_steps = nullptr;
    QPointer<WeekStartStep> m_weekStartStep;
    QPointer<CalendarsStep> m_calendarsStep;
};
