#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// A checkable choice that eases between its two looks over 150 ms.
class AnimatedChoice : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int animationMs = 150;

    explicit AnimatedChoice(QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

protected:
    // 0 while unchosen, 1 while chosen, in between while changing.
    qreal progress() const { return m_progress; }
    static QColor blend(const QColor& from, const QColor& to, qreal t);

private:
    void setProgress(qreal progress);

    bool m_chosen = false;
    qreal m_progress = 0;
    QVariantAnimation* m_animation;
};

// One of the two week-start tiles ("Sunday", "Monday").
class WeekOptionTile : public AnimatedChoice {
    Q_OBJECT
public:
    WeekOptionTile(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {150, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A starter calendar chip: emoji, name and, while chosen, a tick in the calendar's colour.
class TemplateChip : public AnimatedChoice {
    Q_OBJECT
public:
    TemplateChip(const QString& emoji, const QString& name, QColor color,
                 QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emoji;
    QColor m_color;
};
