#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class TemplateChip;
class WeekOptionTile;

// The three screens of the first-run guide. Each shows what the guide holds and reports
// the user's choices by signals; the guide keeps the state.

// The app icon, a greeting, three features and "Get Started".
class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStep(QWidget* parent = nullptr);

signals:
    void started();
};

// "Sunday" or "Monday", with "Back" and "Continue".
class WeekStartStep : public QWidget {
    Q_OBJECT
public:
    explicit WeekStartStep(bool weekStartsOnMonday, QWidget* parent = nullptr);
    void setWeekStartsOnMonday(bool monday);

signals:
    void weekStartChosen(bool monday);
    void back();
    void next();

private:
    QList<WeekOptionTile*> m_tiles; // Sunday, Monday
};

// The starter calendar chips, a hint while none is chosen, "Back" and "Create & Start",
// which shows a spinner while the calendars are being created.
class CalendarsStep : public QWidget {
    Q_OBJECT
public:
    explicit CalendarsStep(QWidget* parent = nullptr);
    void setState(const QStringList& selectedTemplateIds, bool creating);

signals:
    void templateToggled(const QString& templateId);
    void back();
    void create();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    QList<TemplateChip*> m_chips; // in template order
    QLabel* m_selectHint;
    QPushButton* m_createButton;
    QWidget* m_createSpinner;
};
