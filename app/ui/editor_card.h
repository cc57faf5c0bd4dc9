#pragma once

#include <QKeySequence>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class OverlayRoute;

// The frame the desktop editors share: a white rounded card with a shadow, shown modally
// in an overlay route. However the route closes (a click outside included), the card
// counts as closed from then on, so a save that finishes later shows nothing more.
class EditorCard : public QWidget {
    Q_OBJECT
public:
    EditorCard(int width, int radius, QWidget* parent = nullptr);

    bool isOpen() const { return !m_closed; }
    // Closes the card; `result` is what the opener receives.
    void closeDialog(const QVariant& result = {});

protected:
    // Runs once when the card closes, however that happens.
    virtual void onClosed() {}
    // A key that acts anywhere inside the card; a text field keeps its own editing keys.
    void bindKey(const QKeySequence& keys, std::function<void()> action);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void watchRoute();
    void markClosed();

    int m_radius;
    bool m_closed = false;
    QPointer<OverlayRoute> m_route;
};
