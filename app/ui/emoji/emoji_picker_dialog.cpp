/*
 * Makes a child view act as a button that grows under the pointer and opens an emoji picker in the
 * window's overlay. openPicker() works out the place, has buildPopup() create the box with the
 * picker in it, and hands the box to the overlay host. The route it gets back is the open state:
 * isOpen() tests it, and it is cleared whether the popup is closed from here or by the overlay. A
 * pick runs from the picker through handlePick() to the callback, and then the popup closes. The
 * recents list outlives each popup, so the next picker starts with the earlier picks.
 */
#include "emoji_picker_dialog.h"

#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_recents.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <app/utils/log.h>

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

struct PopupStyle {
    static constexpr qreal radius = 12;
    static constexpr int padding = 1;
    // Keeps the grid's square corners inside the rounded ones.
    static constexpr int bottomPadding = 8;
    // The shadow: layers of faint black, widest last, a little lower than the box.
    static constexpr int shadowSpread = 14;
    static constexpr int shadowOffsetY = 4;
    static constexpr int shadowLayerAlpha = 3;
};

// Draws its widget scaled around the centre; does nothing at scale 1.
class ScaleEffect : public QGraphicsEffect {
public:
    void setScale(qreal scale) {
        // Stored first, because updateBoundingRect() leads to boundingRectFor(), which reads it.
        m_scale = scale;
        // A disabled effect lets the widget paint directly, without the detour through a pixmap.
        setEnabled(!qFuzzyCompare(scale, 1.0));
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF& rect) const override {
        // Half of the growth goes to each side: at 1.1 a width of 40 gains 2 left and 2 right, 44
        // in all. Below 1 the rectangle stays as it is.
        const qreal grow = std::max(0.0, m_scale - 1.0) / 2;
        return rect.adjusted(-rect.width() * grow, -rect.height() * grow, rect.width() * grow,
                             rect.height() * grow);
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        // `offset` receives the place of the pixmap's top left corner, which is needed to draw it
        // where the widget stands.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the centre to the origin and back keeps it fixed while the rest scales around it.
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_scale = 1.0;
};

// The white rounded box that holds the picker; Escape closes it.
class PopupBox : public QWidget {
public:
    // Closing goes through a callback because the route belongs to EmojiPickerPopup, not to the
    // box.
    PopupBox(std::function<void()> onEscape)
        : m_onEscape(std::move(onEscape)) {
        setObjectName(QStringLiteral("EmojiPickerPopupBox"));
        // The same constants feed popupGeometry(), so the size it plans with is the real one.
        setFixedSize(EmojiPickerPopup::popupWidth, EmojiPickerPopup::popupHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(Theme::palette().border), 1));
        painter.setBrush(QColor::fromRgba(Theme::palette().card));
        // The half-pixel inset puts the one-pixel border on whole pixels and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PopupStyle::radius,
                                PopupStyle::radius);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Reached after the picker has had no use of its own for Escape.
        if (event->key() == Qt::Key_Escape)
            m_onEscape();
        else
            QWidget::keyPressEvent(event);
    }

    // Accepting the press keeps it from going on to the parent, the layer where a click closes the
    // popup.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::function<void()> m_onEscape;
};

// A soft shadow under the box, drawn beside it so that scrolling in the box never
// redraws it. Clicks go through to the layer below, which closes the popup.
class PopupShadow : public QWidget {
public:
    // The box must already have its parent and its final place: both are read once, here.
    explicit PopupShadow(QWidget* box)
        : QWidget(box->parentWidget()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const int s = PopupStyle::shadowSpread;
        // With a spread of 14 and an offset of 4, the shadow reaches 10 above the box, 18 below it
        // and 14 to each side.
        setGeometry(box->geometry().adjusted(-s, -s + PopupStyle::shadowOffsetY, s,
                                             s + PopupStyle::shadowOffsetY));
        stackUnder(box);
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withAlpha(Theme::palette().shadow, PopupStyle::shadowLayerAlpha));
        const int s = PopupStyle::shadowSpread;
        // Gives back a rectangle of the box's size; the downward offset is already in the widget's
        // own position.
        const QRectF box = QRectF(rect()).adjusted(s, s, -s, -s);
        // The layers overlap: next to the box all 14 cover a point, at the outer rim just one, so
        // the shadow fades outwards. The radius grows along to keep the corners concentric.
        for (int grow = 1; grow <= s; ++grow)
            painter.drawRoundedRect(box.adjusted(-grow, -grow, grow, grow),
                                    PopupStyle::radius + grow, PopupStyle::radius + grow);
    }
};

// Used for warming up as well as for the real picker, so that the glyphs drawn ahead have the
// sizes asked for later.
EmojiPickerConfig pickerConfig() {
    EmojiPickerConfig config;
    config.glyphSize = 24;
    config.cellSize = 36;
    config.categoryIconSize = 24;
    config.searchHint = QStringLiteral("Search");
    config.searchResultsTitle = QStringLiteral("Search Results");
    config.skinToneTitle = QStringLiteral("Skin Tone");
    config.initialSkinTone = EmojiCatalog::SkinTone::Neutral;
    return config;
}

} // namespace

// With settings, the recents list is shared and owned by the store; without them, it is a child of
// this widget. The animation drives the "scale" property, and so setScale().
EmojiPickerPopup::EmojiPickerPopup(QWidget* child, Callback onEmojiSelected,
                                   SettingsProvider* settings, QWidget* parent)
    : QWidget(parent)
    , m_onEmojiSelected(std::move(onEmojiSelected))
    , m_recents(settings ? EmojiRecents::of(*settings) : new EmojiRecents(nullptr, this))
    , m_scaleAnimation(new QPropertyAnimation(this, "scale", this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // The child is only shown; this widget takes its clicks.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    // setScale() casts the effect to this type without a check, so no other effect may take its
    // place.
    setGraphicsEffect(new ScaleEffect);
    graphicsEffect()->setEnabled(false);
    m_scaleAnimation->setDuration(hoverDurationMs);
    m_scaleAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    EmojiPicker::warmUp(pickerConfig(), m_recents, this);
}

EmojiPickerPopup::~EmojiPickerPopup() {
    // Disconnected first, so that closing the route cannot call back into an object under
    // destruction. The popup lives in the overlay, not below this widget, and has to be closed by
    // hand.
    if (m_route)
        disconnect(m_route, nullptr, this, nullptr);
    closePicker();
}

void EmojiPickerPopup::togglePicker() {
    if (isOpen())
        closePicker();
    else
        openPicker();
}

QRect EmojiPickerPopup::popupGeometry(const QRect& anchor, int layerHeight) {
    const int anchorBottom = anchor.y() + anchor.height();
    // In a layer 800 high the limit is 780. An anchor at y 300, 40 high, ends at 340; 340 + 380 =
    // 720 fits, so the popup starts at 344. At y 500 the sum is 920, so it goes above, at 500 -
    // 380 - 4 = 116.
    const bool upward = anchorBottom + popupHeight > layerHeight - bottomMargin;
    const int top = upward ? anchor.y() - popupHeight - anchorGap : anchorBottom + anchorGap;
    return QRect(anchor.x(), top, popupWidth, popupHeight);
}

void EmojiPickerPopup::openPicker() {
    if (isOpen())
        return;
    OverlayHost* host = OverlayHost::of(this);
    if (!host) {
        qCWarning(lcApp) << "The emoji picker has no window layer to open in";
        return;
    }
    // Goes through global coordinates to express this widget's place in those of the host.
    const QRect anchor(host->mapFromGlobal(mapToGlobal(QPoint(0, 0))), size());
    const QRect place = popupGeometry(anchor, host->height());
    // Also sets m_picker, which the focus call below needs.
    QWidget* box = buildPopup();
    m_route = host->showPopupAt(box, place.topLeft());
    // Only after showPopupAt(), since the shadow takes its parent and position from the box.
    new PopupShadow(box);
    // Covers closing from the overlay's side, such as a click outside; without it isOpen() could
    // stay true.
    connect(m_route, &OverlayRoute::closed, this, [this] {
        m_route = nullptr;
        m_picker = nullptr;
    });
    // Lets the user type a search right away.
    m_picker->searchField()->setFocus(Qt::PopupFocusReason);
}

QWidget* EmojiPickerPopup::buildPopup() {
    auto* box = new PopupBox([this] { closePicker(); });
    auto* layout = new QVBoxLayout(box);
    // Leaves the picker 320 - 2 = 318 wide and 380 - 1 - 8 = 371 high.
    layout->setContentsMargins(PopupStyle::padding, PopupStyle::padding, PopupStyle::padding,
                               PopupStyle::bottomPadding);
    m_picker = new EmojiPicker(pickerConfig(), m_recents, box);
    m_picker->setObjectName(QStringLiteral("EmojiPicker"));
    layout->addWidget(m_picker);
    connect(m_picker, &EmojiPicker::emojiPicked, this, &EmojiPickerPopup::handlePick);
    return box;
}

void EmojiPickerPopup::closePicker() {
    if (!m_route)
        return;
    // The members are cleared before close(), so whatever runs during it already sees the popup as
    // closed; the local copy keeps the route reachable.
    OverlayRoute* route = m_route;
    m_route = nullptr;
    m_picker = nullptr;
    route->close();
}

void EmojiPickerPopup::handlePick(const QString& text) {
    // The callback may destroy this widget, so its members are touched afterwards only if it still
    // exists.
    QPointer self(this);
    if (m_onEmojiSelected)
        m_onEmojiSelected(text);
    if (self)
        closePicker();
}

void EmojiPickerPopup::setScale(qreal scale) {
    m_scale = scale;
    static_cast<ScaleEffect*>(graphicsEffect())->setScale(scale);
}

void EmojiPickerPopup::setHovered(bool hovered) {
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    m_scaleAnimation->stop();
    // Starting from the current scale avoids a jump: when the pointer leaves at 1.05, the view
    // shrinks from there and not from 1.1.
    m_scaleAnimation->setStartValue(m_scale);
    m_scaleAnimation->setEndValue(hovered ? hoverScale : 1.0);
    m_scaleAnimation->start();
}

void EmojiPickerPopup::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void EmojiPickerPopup::leaveEvent(QEvent*) {
    setHovered(false);
}

void EmojiPickerPopup::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes Qt send the matching release here too.
    event->accept();
}

namespace {

bool opensPicker(const QKeyEvent& key) {
    const int code = key.key();
    // Enter on the keypad carries KeypadModifier, so that one is masked out. Auto-repeat is
    // refused, so a held key does not open the picker again and again.
    return (code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key.isAutoRepeat();
}

} // namespace

bool EmojiPickerPopup::event(QEvent* event) {
    // Enter opens the picker before the dialog's own Enter shortcut sees it.
    if (event->type() == QEvent::ShortcutOverride && opensPicker(*static_cast<QKeyEvent*>(event))) {
        // An accepted ShortcutOverride makes Qt deliver the key as a normal press, which then
        // reaches keyPressEvent().
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void EmojiPickerPopup::keyPressEvent(QKeyEvent* event) {
    if (opensPicker(*event))
        openPicker();
    else
        QWidget::keyPressEvent(event);
}

void EmojiPickerPopup::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        togglePicker();
}
