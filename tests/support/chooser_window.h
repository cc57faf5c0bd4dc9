#pragma once

#include <app/ui/overlay_host.h>

#include <QTest>
#include <QWidget>

// A window with the overlay layer, where a test places a chooser as the event editor
// would, and clicks through the real event delivery (so a click on a covered control
// lands on whatever covers it).
class ChooserWindow {
public:
    ChooserWindow() {
        m_root.resize(900, 600);
        m_host = new OverlayHost(&m_root);
    }

    QWidget& root() { return m_root; }
    OverlayHost& host() { return *m_host; }

    // Puts `widget` at `geometry` in the window and shows the window.
    template <class W> W* place(W* widget, const QRect& geometry) {
        widget->setParent(&m_root);
        widget->setGeometry(geometry);
        widget->show();
        m_root.show();
        return widget;
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&m_root); }

    // Clicks the window at a point in `widget`'s coordinates; whatever is on top there
    // receives it.
    void clickAt(QWidget* widget, QPoint point) {
        const QPoint inRoot = widget->mapTo(&m_root, point);
        QWidget* target = m_root.childAt(inRoot);
        if (!target)
            target = &m_root;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&m_root, inRoot));
    }
    void clickCentre(QWidget* widget) { clickAt(widget, widget->rect().center()); }

    // A widget's rectangle in the overlay layer's coordinates.
    QRect inHost(const QWidget* widget) {
        return QRect(m_host->mapFrom(&m_root, widget->mapTo(&m_root, QPoint(0, 0))),
                     widget->size());
    }

private:
    QWidget m_root;
    OverlayHost* m_host;
};
