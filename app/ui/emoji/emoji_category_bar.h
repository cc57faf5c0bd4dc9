#pragma once

#include <QList>
#include <QWidget>

// The row of category tabs above the emoji grid, one icon per tab; the current tab is in
// colour and underlined, the others grey. One widget that paints its tabs.
class EmojiCategoryBar : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString icon; // an emoji
        QString name; // tooltip
    };

    // Room around an icon's glyph in its pixmap.
    static constexpr int iconPadding = 4;

    explicit EmojiCategoryBar(int iconSize, QWidget* parent = nullptr);

    void setTabs(QList<Tab> tabs);
    const QList<Tab>& tabs() const { return m_tabs; }
    // -1 for none (while search results are shown).
    void setCurrent(int tab);
    int current() const { return m_current; }
    QRect tabRect(int tab) const;
    int tabAt(QPoint point) const;

    QSize sizeHint() const override;

signals:
    void tabClicked(int tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHovered(int tab);

    int m_iconSize;
    QList<Tab> m_tabs;
    int m_current = -1;
    int m_hovered = -1;
};
