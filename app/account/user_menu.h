#pragma once

#include <app/ui/style/type_scale.h>

#include <app/account/account_icons.h>

#include <QList>
#include <QWidget>

class QVariantAnimation;

// The small menu under the user header: "Settings", the calendar file items and "Sign Out".
// It opens with a short fade and unfold, follows the pointer and the arrow keys, and reports
// the chosen item's value ("settings", "import", "export", "print" or "logout").
class UserMenu : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 224; // room for "Import calendar file..."
        static constexpr int radius = 8;
        static constexpr int verticalPadding = 8;
        static constexpr int horizontalPadding = 16;
        static constexpr int itemHeight = 40;
        static constexpr int iconSize = 18;
        static constexpr int iconGap = 12;
        static constexpr int labelFontSize = TypeScale::label;
        static constexpr int openingMs = 100;
    };
    static constexpr int noItem = -1;

    explicit UserMenu(QWidget* parent = nullptr);

    int itemCount() const { return int(m_items.size()); }
    QString label(int item) const { return m_items.value(item).label; }
    QString value(int item) const { return m_items.value(item).value; }
    QRect itemRect(int item) const;
    bool isOpening() const;
    // The row under the pointer or chosen with the arrow keys, or noItem.
    int highlighted() const { return m_hovered; }
    void highlight(int item);
    // As a click on the row.
    void choose(int item);

    QSize sizeHint() const override;

signals:
    void chosen(const QString& value);
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Item {
        QString label;
        QString value;
        AccountIcons::Icon icon;
    };

    int itemAt(QPoint point) const;
    void paintItem(QPainter& painter, int item);

    QList<Item> m_items;
    int m_hovered = noItem;
    QVariantAnimation* m_opening;
    qreal m_progress = 1; // 0..1 while opening
};
