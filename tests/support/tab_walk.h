#pragma once

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace TestSupport {

// Where Tab (or Shift+Tab) takes the keyboard focus, press by press, as real key presses on
// the focused widget. Each stop is named by its widget's object name and, when it has one,
// its accessible name after a slash ("colors/cerulean"), which tells apart the stops inside
// one painted widget. Each control's look while it had the focus is kept, to compare with
// its look without it.
class TabWalk {
public:
    struct Look {
        QString stop;
        QPointer<QWidget> widget;
        QImage image;
    };

    QStringList walk(int presses, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QStringList stops;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget* focus = QApplication::focusWidget();
            if (!focus) {
                stops << QStringLiteral("nothing");
                continue;
            }
            stops << nameOf(focus);
            m_looks.append({stops.last(), focus, focus->grab().toImage()});
        }
        return stops;
    }

    // The stops that look the same with and without the focus. Text fields are left out:
    // their cursor, which blinks, is what shows the focus there.
    QStringList withoutRing() const {
        QStringList same;
        for (const Look& look : m_looks) {
            if (!look.widget || look.widget->hasFocus() || qobject_cast<QLineEdit*>(look.widget))
                continue;
            if (look.widget->grab().toImage() == look.image)
                same << look.stop;
        }
        return same;
    }

    static QString nameOf(const QWidget* widget) {
        const QString accessible = widget->accessibleName();
        return accessible.isEmpty() ? widget->objectName()
                                    : widget->objectName() + QLatin1Char('/') + accessible;
    }

private:
    QList<Look> m_looks;
};

} // namespace TestSupport
