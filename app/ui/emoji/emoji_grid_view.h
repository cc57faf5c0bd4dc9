#pragma once

#include <app/ui/emoji/emoji_grid_layout.h>

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

// The scrolling grid of emoji: one widget that paints the sections in view from cached
// glyph pixmaps, whatever the number of emoji. Glyphs near the view are drawn ahead in
// idle time so that scrolling meets them ready.
class EmojiGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    EmojiGridView(int cellSize, int glyphSize, QWidget* parent = nullptr);

    // Replaces the content. With `keepPosition` the view stays where it is, otherwise
    // it returns to the top.
    void setSections(QList<EmojiGridLayout::Section> sections, bool keepPosition = false);
    const EmojiGridLayout& gridLayout() const { return m_layout; }
    // Shown in an empty section.
    void setEmptyText(const QString& text) { m_emptyText = text; }

    void scrollToSection(int section);
    // The section at the top of the view.
    int currentSection() const;
    int glyphSize() const { return m_glyphSize; }
    // An item's cell in viewport coordinates.
    QRect visualRect(EmojiGridLayout::Item item) const;
    EmojiGridLayout::Item itemAt(QPoint viewportPoint) const;
    // Whether every glyph in view is drawn; new ones may show as placeholders for a few
    // frames.
    bool glyphsReady() const;

signals:
    // A cell was clicked (pressed and released on it).
    void emojiClicked(int emoji);
    void currentSectionChanged(int section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int offset() const;
    void updateScrollRange();
    void setHovered(EmojiGridLayout::Item item);
    void paintSection(QPainter& painter, int section, const QRect& visible);
    void paintCell(QPainter& painter, EmojiGridLayout::Item item);
    QStringList textsIn(int top, int bottom) const;
    void prerender();
    void reportSection();

    EmojiGridLayout m_layout;
    int m_glyphSize;
    QString m_emptyText;
    EmojiGridLayout::Item m_hovered;
    EmojiGridLayout::Item m_pressed;
    int m_reportedSection = -1;
    QTimer m_prerender;
    QElapsedTimer m_frame; // since the paint in progress began
};
