#pragma once

#include <app/ui/style/type_scale.h>

#include <app/models/event_model.h>
#include <app/utils/coalesced_refresh.h>

#include <QWidget>
#include <functional>

class IconButton;
class QScrollArea;
class StoreScope;
class TimelineCardList;

// The "Timeline" panel at the right edge of the calendar screen: the next events of the
// shown calendars as cards, earliest first. A click on a card opens the event; the header's
// chevron collapses the panel. It keeps nothing of its own: the cards are worked out again
// from the stores whenever the events or calendars store notifies.
class EventsSidebar : public QWidget {
    Q_OBJECT
public:
    struct Style {
        static constexpr int width = 240;
        static constexpr int headerHeight = 60; // above its 1-pixel bottom border
        static constexpr int headerPadding = 10;
        static constexpr int closeSize = 30;
        static constexpr int closeIconSize = 20;
        static constexpr int iconSize = 18;
        static constexpr int titleSize = TypeScale::label;
        static constexpr int gap = 8;
    };
    static inline const QString title = QStringLiteral("Timeline");

    using EventTap = std::function<void(const EventModel&)>;

    EventsSidebar(StoreScope& stores, EventTap onEventTap, std::function<void()> onClose,
                  QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Many notifications in one turn of the event loop give one rebuild.
    void scheduleRefresh();
    void refresh();
    QRect titleRect() const;

    StoreScope& m_stores;
    EventTap m_onEventTap;
    std::function<void()> m_onClose;
    IconButton* m_close;
    QScrollArea* m_scroll;
    TimelineCardList* m_list;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
};
