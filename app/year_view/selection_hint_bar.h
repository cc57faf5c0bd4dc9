#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

class QLabel;
class QPushButton;

// The bar at the bottom of the year view during a range selection: how many days, which
// range, what a click does next, and a button that cancels.
class SelectionHintBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 10;

    explicit SelectionHintBar(QWidget* parent = nullptr);

    // "1 day", "5 days".
    static QString countText(int days);
    // "5 Mar 2025", "5 - 9 Mar", "28 Feb - 3 Mar", "30 Dec 2024 - 2 Jan 2025".
    static QString rangeText(const QDate& first, const QDate& last, int days);
    static QString hintText(int days);

    // Shows the summary of `days`; an empty set shows nothing.
    void setDays(const QSet<QDate>& days);
    bool hasDays() const { return m_hasDays; }
    QString count() const;
    QString range() const;
    QString hint() const;
    // The bar itself, inside the room left around it for its shadow.
    QRect barRect() const;

signals:
    void cancelClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The colours of the texts and the button, from the theme.
    void restyle();
    QLabel* m_count;
    QLabel* m_range;
    QLabel* m_hint;
    QPushButton* m_cancel;
    bool m_hasDays = false;
};
