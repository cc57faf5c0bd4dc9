#pragma once

#include <app/event_editor/chooser_button.h>

#include <QPointer>
#include <QStringList>

class ColorPalettePopup;
class OverlayRoute;

// Shows the event's colour as a dot and opens a palette of swatches below and to the left
// of itself. It keeps no choice of its own: it shows its inputs and reports a picked swatch.
class ColorButton : public ChooserButton {
    Q_OBJECT
public:
    static constexpr int popupGap = 4;
    static constexpr int popupShiftLeft = 100;
    static constexpr int dotSize = 18;

    explicit ColorButton(QWidget* parent = nullptr);
    ~ColorButton() override;

    // The colours offered, each "#" and six hex digits, in display order.
    void setColors(QStringList colors);
    void setSelectedColor(QString color);
    QString selectedColor() const { return m_selectedColor; }

    void togglePicker();
    bool isPickerOpen() const;

signals:
    void changed(const QString& color);

protected:
    void paintContent(QPainter& painter, const QRect& area) override;
    int contentWidthHint() const override { return dotSize; }

private:
    void closePicker();

    QStringList m_colors;
    QString m_selectedColor;
    QPointer<OverlayRoute> m_route;
    QPointer<ColorPalettePopup> m_popup;
};
